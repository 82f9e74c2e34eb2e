#pragma once

#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

namespace tavimo::test {

// Makes `window` the one the keyboard's keys go to, as the app's own open path does: it
// asks again while the window is not active. Without a window manager a request made
// before the X server has mapped the window, or with a stale time, is dropped, and no one
// asks again. True once the window is active.
inline bool makeActive(QWindow* window) {
    QElapsedTimer sinceAsked;
    return waitUntil([&] {
        if (QGuiApplication::focusWindow() == window && window->isActive()) return true;
        if (window->isExposed() && (!sinceAsked.isValid() || sinceAsked.hasExpired(250))) {
            window->raise();
            window->requestActivate();
            sinceAsked.start();
        }
        return false;
    });
}

} // namespace tavimo::test
