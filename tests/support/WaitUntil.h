#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace tavimo::test {

// Runs the event loop until `condition` holds or `ms` have passed. The client and the
// fake server share this thread, so the loop must keep turning without sleeping. The
// default bound is for a broken run only: it returns as soon as the condition holds,
// and a loaded machine (a sanitizer build beside others' builds) may take seconds.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 60000) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] { if (condition()) loop.quit(); });
    check.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace tavimo::test
