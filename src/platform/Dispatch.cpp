#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <condition_variable>
#include <mutex>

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

struct PendingWork::State {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closed = false;
};

PendingWork::PendingWork() : state_(std::make_shared<State>()) {}

PendingWork::~PendingWork() { close(); }

std::function<void()> PendingWork::track(std::function<void()> work) const {
    return [state = state_, work = std::move(work)] {
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) return;
            ++state->running;
        }
        work();
        std::lock_guard lock(state->mutex);
        if (--state->running == 0) state->idle.notify_all();
    };
}

Queues PendingWork::guard(Queues queues) const {
    queues.background = [this, background = std::move(queues.background)](std::function<void()> work) {
        background(track(std::move(work)));
    };
    return queues;
}

void PendingWork::close() {
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    state_->idle.wait(lock, [this] { return state_->running == 0; });
}

} // namespace tavimo::dispatch
