/*
 * Moves work between the main thread and two thread pools, and ties it to the life of the object
 * that asked for it. A Lane handles one job at a time: it is prepared on the main thread, worked
 * on a lane thread and answered on the main thread, and only then is the next prepared.
 * PendingWork counts running jobs so that a close can wait for them. CallOff cuts that wait short
 * by stopping what the running job is blocked on.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace tavimo::dispatch {

void background(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
}

void lane(std::function<void()> work) {
    // Each lane holds at most one thread at a time, and there are fewer lanes than threads
    // here. Never destroyed: a pool's end waits for its jobs, and the app's end must not.
    static QThreadPool* const pool = [] {
        auto* lanes = new QThreadPool;
        lanes->setMaxThreadCount(16);
        return lanes;
    }();
    pool->start(std::move(work));
}

// Queued even when called on the main thread, so `work` never runs inside the caller. Without a
// context the application object receives it.
void onMain(QObject* context, std::function<void()> work) {
    QObject* target = context ? context : QCoreApplication::instance();
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
}

void after(double seconds, QObject* context, std::function<void()> work) {
    QObject* target = context ? context : QCoreApplication::instance();
    const int ms = int(std::lround(seconds * 1000.0));
    // The timer is started on the target's thread, so the delay counts from when that thread takes
    // up the call: 0.25 gives 250 ms from then.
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

std::function<void()> PendingWork::track(std::function<void()> work) const { return track(state_, std::move(work)); }

std::function<void()> PendingWork::track(std::shared_ptr<State> state, std::function<void()> work) {
    return [state = std::move(state), work = std::move(work)] {
        {
            // The check and the count share one lock: a job is either counted before close looks
            // or skipped. Counted later, it could start after close had seen zero. The work itself
            // runs unlocked, so tracked jobs can overlap.
            std::lock_guard lock(state->mutex);
            if (state->closed) return;
            ++state->running;
        }
        work();
        std::lock_guard lock(state->mutex);
        if (--state->running == 0) state->idle.notify_all();
    };
}

// The wrappers hold the state, not this object, so a copy of the queues may outlive it.
Queues PendingWork::guard(Queues queues) const {
    for (auto* start : {&queues.background, &queues.lane})
        *start = [state = state_, start = std::move(*start)](std::function<void()> work) {
            start(track(state, std::move(work)));
        };
    return queues;
}

// Must not be called from tracked work, which would wait for its own count to drop.
void PendingWork::close() {
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    state_->idle.wait(lock, [this] { return state_->running == 0; });
}

// One lane job's call-off, with its living watches linked from the innermost outwards. `calledOff`
// stays set, so a watch made later stops at once.
struct CallOff::Job {
    std::mutex mutex;
    bool calledOff = false;
    CallOff* innermost = nullptr;

    void callOff() {
        std::lock_guard lock(mutex);
        calledOff = true;
        // The lock is held here, so a stop must not destroy a watch of this job: the destructor
        // takes the same lock.
        for (CallOff* watch = innermost; watch; watch = watch->outer_) watch->stop_();
    }
};

namespace {

// The call-off of the lane job this thread runs now.
thread_local std::shared_ptr<CallOff::Job> runningJob;

class RunningJob {
public:
    // Puts back the job that was there before, as pool threads are reused and a queue that runs
    // work at once can nest jobs on one thread.
    explicit RunningJob(std::shared_ptr<CallOff::Job> job) : outer_(std::exchange(runningJob, std::move(job))) {}
    ~RunningJob() { runningJob = std::move(outer_); }
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

private:
    std::shared_ptr<CallOff::Job> outer_;
};

} // namespace

// The stop runs under the job's lock, so it never outlives the watch that set it.
CallOff::CallOff(std::function<void()> stop) : job_(runningJob), stop_(std::move(stop)) {
    if (!job_) return;
    std::lock_guard lock(job_->mutex);
    if (job_->calledOff) stop_();
    outer_ = job_->innermost;
    job_->innermost = this;
}

// Unlinks by making the next outer watch the innermost, which holds only if watches end in the
// reverse order of their making, as local variables do.
CallOff::~CallOff() {
    if (!job_) return;
    std::lock_guard lock(job_->mutex);
    job_->innermost = outer_;
}

// Used on the main thread only, hence no lock; a job takes copies of what it needs from here.
struct Lane::State {
    Queues queues;
    QObject* context = nullptr;
    std::function<void()> busyChanged;
    std::deque<std::function<Work()>> waiting;
    // The call-off of the job handed out and not yet answered.
    std::shared_ptr<CallOff::Job> running;
    bool busy = false;
    bool closed = false;

    void setBusy(bool value) {
        if (busy == value) return;
        // Set before the callback, so an owner that asks busy() from it gets the new value.
        busy = value;
        if (busyChanged) busyChanged();
    }
};

Lane::Lane(Queues queues, QObject* context, std::function<void()> busyChanged)
    : state_(std::make_shared<State>()) {
    state_->queues = pending_.guard(std::move(queues));
    state_->context = context;
    state_->busyChanged = std::move(busyChanged);
}

// An answer still on its way finds the lane gone; one running now finds it closed and
// its owner's callback dropped.
Lane::~Lane() {
    close();
    state_->busyChanged = nullptr;
}

void Lane::run(Work work) {
    runPrepared([work = std::move(work)] { return work; });
}

void Lane::runPrepared(std::function<Work()> prepare) {
    if (state_->closed) return;
    state_->waiting.push_back(std::move(prepare));
    // A busy lane only queues: the answer under way calls startNext, which picks this job up.
    if (!state_->busy) startNext(state_);
}

bool Lane::busy() const { return state_->busy; }

void Lane::startNext(const std::shared_ptr<State>& state) {
    state->setBusy(true);
    while (!state->closed && !state->waiting.empty()) {
        std::function<Work()> prepare = std::move(state->waiting.front());
        state->waiting.pop_front();
        Work work = prepare();
        if (!work) continue;
        state->running = std::make_shared<CallOff::Job>();
        // The job holds the state weakly and carries its own copies of the rest, so it neither
        // keeps the lane alive nor reads it off the main thread.
        state->queues.lane([lane = std::weak_ptr<State>(state), main = state->queues.main, context = state->context,
                            job = state->running, work = std::move(work)] {
            Answer answer;
            {
                // Ends before the answer is handed over, so with queues that run at once the
                // answer does not see this job as running.
                const RunningJob running(job);
                answer = work();
            }
            main(context, [lane, answer = std::move(answer)] {
                const std::shared_ptr<State> state = lane.lock();
                if (!state) return;
                // Cleared first, so a close from within the answer has no finished job to call
                // off. The local `state` keeps the bookkeeping alive even if the answer destroys
                // the lane.
                state->running.reset();
                if (answer) answer();
                startNext(state);
            });
        });
        return;
    }
    state->setBusy(false);
}

void Lane::close() {
    state_->closed = true;
    state_->waiting.clear();
    // Has to come before the wait below, which would otherwise last as long as the prompt or tool
    // the job is waiting for.
    if (state_->running) state_->running->callOff();
    pending_.close();
}

} // namespace tavimo::dispatch
