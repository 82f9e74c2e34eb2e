#include "ui/HubPresenter.h"

#include "app/AppModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <vector>

namespace tavimo {

namespace {

std::vector<HubPresenter*>& presenters() {
    static std::vector<HubPresenter*> all;
    return all;
}

// Lets the presenters catch up as a window is shown, before its first frame.
class ShowWatch final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) HubPresenter::catchUpAll(window);
        return false;
    }
};

void watchShows() {
    static ShowWatch* watch = nullptr;
    if (watch || !QCoreApplication::instance()) return;
    watch = new ShowWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

} // namespace

HubPresenter::HubPresenter(QObject* parent) : QObject(parent) {
    presenters().push_back(this);
    watchShows();
}

HubPresenter::~HubPresenter() { std::erase(presenters(), this); }

QObject* HubPresenter::model() const { return hub_; }

AppModel* HubPresenter::hub() const { return static_cast<AppModel*>(hub_.data()); }

void HubPresenter::setModel(QObject* model) {
    AppModel* hub = qobject_cast<AppModel*>(model);
    if (hub == hub_.data()) return;
    disconnect(connection_);
    hub_ = hub;
    if (hub) connection_ = connect(hub, &AppModel::changed, this, [this] { follow(); });
    behind_ = false;
    hubChanged();
}

const QWindow* HubPresenter::ownWindow() const {
    // A presenter declared in a view has that view's item or window above it.
    for (const QObject* o = parent(); o; o = o->parent()) {
        if (auto* window = qobject_cast<const QQuickWindow*>(o)) return window;
        if (auto* item = qobject_cast<const QQuickItem*>(o); item && item->window()) return item->window();
    }
    return nullptr;
}

bool HubPresenter::viewShown() const {
    if (const QWindow* window = ownWindow()) return window->isVisible();
    return anyViewShown();
}

void HubPresenter::follow() {
    if (!viewShown()) {
        behind_ = true;
        return;
    }
    behind_ = false;
    hubChanged();
}

bool HubPresenter::anyViewShown() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // Views only: a tray icon's own window does not show what a presenter presents.
    bool anyView = false;
    for (const QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!qobject_cast<const QQuickWindow*>(w)) continue;
        if (w->isVisible()) return true;
        anyView = true;
    }
    return !anyView;
}

void HubPresenter::changedElsewhere() {
    if (!viewShown()) {
        behind_ = true;
        return;
    }
    hubChanged();
}

void HubPresenter::catchUpAll(const QWindow* shown) {
    // A copy: a presenter's catch-up may create or end others.
    const std::vector<HubPresenter*> all = presenters();
    for (HubPresenter* p : all) {
        if (!p->behind_ || std::find(presenters().begin(), presenters().end(), p) == presenters().end()) continue;
        // Another window's view stays as it is until its own window shows.
        if (const QWindow* own = p->ownWindow(); own && own != shown) continue;
        p->behind_ = false;
        p->hubChanged();
    }
}

} // namespace tavimo
