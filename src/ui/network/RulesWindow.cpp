/*
 * Keeps one long-lived owner of a QML window and builds the window's engine and view lazily. The
 * first show() creates both, hands the book and monitor to the root item as initial properties,
 * then reaches back through that item for its presenter to pass on a clock. Later calls skip the
 * setup and only show, raise and activate the same view.
 */
#include "RulesWindow.h"

#include "RulesViewPresenter.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "ui/PanelKit.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace tavimo {

namespace {
RulesWindow* sharedOverride = nullptr;
} // namespace

RulesWindow::RulesWindow() : RulesWindow(Deps{}) {}

RulesWindow::RulesWindow(Deps deps, QObject* parent) : QObject(parent), deps_(deps) {}

RulesWindow::~RulesWindow() {
    // The view's items go before the engine that made them.
    view_.reset();
}

RulesWindow& RulesWindow::shared() {
    if (sharedOverride) return *sharedOverride;
    // Never deleted, so the view and engine are not torn down during static destruction, when the
    // application object may already be gone.
    static RulesWindow* instance = new RulesWindow;
    return *instance;
}

// Ownership stays with the caller: the replacement must outlive its use here, until another
// pointer or nullptr is set.
void RulesWindow::setShared(RulesWindow* replacement) { sharedOverride = replacement; }

RulesWindow* RulesWindow::create(QQmlEngine*, QJSEngine*) {
    RulesWindow* owner = &shared();
    QJSEngine::setObjectOwnership(owner, QJSEngine::CppOwnership);
    return owner;
}

QQuickWindow* RulesWindow::window() const { return view_.get(); }

// Null before the first show, and also when the QML failed to load and left no root item.
RulesViewPresenter* RulesWindow::presenter() const {
    QQuickItem* root = view_ ? view_->rootObject() : nullptr;
    return root ? root->property("presenter").value<RulesViewPresenter*>() : nullptr;
}

void RulesWindow::show() {
    if (!view_) {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/"));
        registerImageProviders(*engine_);
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->setTitle(QStringLiteral("Rules – Tavimo"));
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        QObject* book = deps_.book;
        QObject* net = deps_.net;
        // Has to come before setSource(), because initial properties are applied only while the
        // root item is being created.
        view_->setInitialProperties(
            {{QStringLiteral("book"), QVariant::fromValue(book)}, {QStringLiteral("net"), QVariant::fromValue(net)}});
        view_->setSource(QUrl(QStringLiteral("qrc:/Tavimo/network/RulesView.qml")));
        if (view_->status() == QQuickView::Error) {
            for (const QQmlError& e : view_->errors()) qWarning("The rules window: %s", qPrintable(e.toString()));
        }
        if (RulesViewPresenter* p = presenter(); p && deps_.clock) p->setClock(deps_.clock);
        view_->resize(kWidth, kHeight);
        view_->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
        if (const QScreen* screen = view_->screen() ? view_->screen() : QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            // Centred in the area left free by panels, counted from that area's own origin:
            // 1920×1040 at (0, 0) gives (460, 220).
            view_->setPosition(free.x() + (free.width() - kWidth) / 2, free.y() + (free.height() - kHeight) / 2);
        }
    }
    view_->show();
    view_->raise();
    view_->requestActivate();
}

} // namespace tavimo
