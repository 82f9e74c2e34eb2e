#include "ui/network/NetworkInspectorWindow.h"

#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Clock.h"
#include "ui/AppShell.h"
#include "ui/PanelKit.h"
#include "ui/network/NetworkInspectorModel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace tavimo {

namespace {
NetworkInspectorWindow* replacement = nullptr;
} // namespace

NetworkInspectorWindow::NetworkInspectorWindow() : NetworkInspectorWindow(Deps{}) {}

NetworkInspectorWindow::NetworkInspectorWindow(Deps deps, QObject* parent) : QObject(parent), deps_(deps) {}

NetworkInspectorWindow::~NetworkInspectorWindow() {
    if (window_) delete window_.data();
}

NetworkInspectorWindow& NetworkInspectorWindow::shared() {
    if (replacement) return *replacement;
    static NetworkInspectorWindow* instance = new NetworkInspectorWindow;
    return *instance;
}

void NetworkInspectorWindow::setShared(NetworkInspectorWindow* owner) { replacement = owner; }

QQuickWindow* NetworkInspectorWindow::window() const { return window_; }

NetworkMonitor& NetworkInspectorWindow::monitor() const {
    return deps_.monitor ? *deps_.monitor : NetworkMonitor::shared();
}

void NetworkInspectorWindow::show(const std::optional<QString>& appID) {
    if (appID) monitor().setInspectedAppID(appID);
    open_ = true;
    // The monitor keeps its timer when the Network tab already holds it at 2 s.
    monitor().setInspectorOpen(true);
    if (!window_ && !makeWindow()) return;
    const bool wasVisible = window_->isVisible();
    window_->show();
    window_->raise();
    // A Wayland compositor may refuse to hand over the focus; the window still shows.
    window_->requestActivate();
    if (!wasVisible) model_->appeared();
}

void NetworkInspectorWindow::windowWillClose() {
    if (!open_) return;
    open_ = false;
    monitor().setInspectorOpen(false);
    if (model_) model_->disappeared();
}

void NetworkInspectorWindow::visibilityChanged(bool visible) {
    if (!visible) windowWillClose();
}

bool NetworkInspectorWindow::eventFilter(QObject* watched, QEvent* event) {
    // An accepted close destroys the window's native surface, and the next show makes a
    // new one; Qt's threaded OpenGL render loop crashes on a picture of the window taken
    // before that new surface is exposed. The window is kept for the run anyway, so a
    // close only hides it: its surface, and the render loop's hold on it, stay for the
    // next show.
    if (watched == window_ && event->type() == QEvent::Close) {
        event->ignore();
        window_->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool NetworkInspectorWindow::makeWindow() {
    if (!model_) {
        model_ = std::make_unique<NetworkInspectorModel>(
            monitor(), deps_.trace ? *deps_.trace : TraceRoute::shared(),
            deps_.history ? *deps_.history : TrafficHistory::shared(), deps_.clock ? *deps_.clock : Clock::system());
    }
    QQmlEngine* engine = deps_.engine;
    if (!engine && AppShell::current()) engine = AppShell::current()->engine();
    if (!engine) {
        ownEngine_ = std::make_unique<QQmlEngine>();
        ownEngine_->addImportPath(QStringLiteral("qrc:/"));
        registerImageProviders(*ownEngine_);
        engine = ownEngine_.get();
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tavimo/network/InspectorWindow.qml")));
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("inspector"), QVariant::fromValue<QObject*>(model_.get())}});
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (!window) {
        qWarning("The Network Inspector could not be made: %s", qPrintable(component.errorString()));
        delete created;
        return false;
    }
    window_ = window;
    window->resize(kWidth, kHeight);
    window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->setPosition(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    connect(window, &QWindow::visibleChanged, this, &NetworkInspectorWindow::visibilityChanged);
    window->installEventFilter(this);
    return true;
}

} // namespace tavimo
