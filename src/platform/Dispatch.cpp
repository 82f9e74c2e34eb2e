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

Lane::Lane(Queues queues, QObject* context, std::function<void()> busyChanged)
    : queues_(pending_.guard(std::move(queues))),
      context_(context),
      busyChanged_(std::move(busyChanged)) {}

Lane::~Lane() { close(); }

void Lane::run(Work work) {
    runPrepared([work = std::move(work)] { return work; });
}

void Lane::runPrepared(std::function<Work()> prepare) {
    if (closed_) return;
    waiting_.push_back(std::move(prepare));
    if (!busy_) startNext();
}

void Lane::startNext() {
    setBusy(true);
    while (!closed_ && !waiting_.empty()) {
        std::function<Work()> prepare = std::move(waiting_.front());
        waiting_.pop_front();
        Work work = prepare();
        if (!work) continue;
        queues_.background([this, work = std::move(work)] {
            Answer answer = work();
            queues_.main(context_, [this, answer = std::move(answer)] {
                if (answer) answer();
                startNext();
            });
        });
        return;
    }
    setBusy(false);
}

void Lane::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    if (busyChanged_) busyChanged_();
}

void Lane::close() {
    closed_ = true;
    waiting_.clear();
    pending_.close();
}

} // namespace tavimo::dispatch
