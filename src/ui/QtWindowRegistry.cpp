/*
 * Lists the top-level windows of the running Qt application and acts on them, using each window's
 * address as its id. Queries and actions on one window look the id up afresh among the windows
 * that exist at that moment, so an id that matches none does nothing. The click on the status item
 * is a callback handed in from outside.
 */
#include "ui/QtWindowRegistry.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace tavimo {

namespace {

// The id is only compared with live windows, never turned back into a pointer, so one whose window
// is gone gives null.
QWindow* windowOf(WindowRegistry::Id id) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (reinterpret_cast<WindowRegistry::Id>(window) == id) return window;
    return nullptr;
}

} // namespace

QtWindowRegistry::QtWindowRegistry(std::function<void()> clickStatusItem) : click_(std::move(clickStatusItem)) {}

std::vector<WindowRegistry::Window> QtWindowRegistry::windows() const {
    std::vector<Window> list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const QString name = window->objectName();
        const bool panel = name.contains(QLatin1String("MenuBarExtra"));
        list.push_back({reinterpret_cast<Id>(window), panel ? name : QString::fromLatin1(window->metaObject()->className()),
                        window->title(), name, window->isVisible()});
    }
    return list;
}

bool QtWindowRegistry::isFullScreen(Id id) const {
    const QWindow* window = windowOf(id);
    return window && window->windowStates().testFlag(Qt::WindowFullScreen);
}

void QtWindowRegistry::makeKeyAndOrderFront(Id id) {
    if (QWindow* window = windowOf(id)) {
        // Raising changes the stacking order only; the keyboard focus has to be asked for
        // separately.
        window->raise();
        window->requestActivate();
    }
}

void QtWindowRegistry::toggleFullScreen(Id id) {
    QWindow* window = windowOf(id);
    if (!window) return;
    if (window->windowStates().testFlag(Qt::WindowFullScreen)) window->showNormal();
    else window->showFullScreen();
}

void QtWindowRegistry::clickStatusItem() {
    if (click_) click_();
}

void QtWindowRegistry::after(int ms, std::function<void()> work) { QTimer::singleShot(ms, &timers_, std::move(work)); }

} // namespace tavimo
