#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <cmath>

namespace tavimo::dispatch {

void background(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
}

void onMain(QObject* context, std::function<void()> work) {
    QObject* target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

void after(double seconds, QObject* context, std::function<void()> work) {
    QObject* target = context ? context : QCoreApplication::instance();
    const int ms = int(std::lround(seconds * 1000.0));
    QMetaObject::invokeMethod(target, [target, ms, work = std::move(work)]() mutable {
        QTimer::singleShot(ms, target, std::move(work));
    }, Qt::QueuedConnection);
}

} // namespace tavimo::dispatch
