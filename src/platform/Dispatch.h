#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace tavimo::dispatch {

// Work that blocks (tools, files, the network) leaves the main thread and hands its
// result back to it; model objects change only on the main thread.

// Runs `work` on the shared background pool.
void background(std::function<void()> work);
// Runs `work` on threads kept for the lanes below, apart from the shared pool, so a job
// that waits on the kernel or a prompt never waits behind a walk of the disk.
void lane(std::function<void()> work);
// Runs `work` on the main thread at its next turn, unless `context` is gone by then.
void onMain(QObject* context, std::function<void()> work);
// Runs `work` on the main thread after `seconds`, unless `context` is gone by then.
void after(double seconds, QObject* context, std::function<void()> work);

// The four above as values, for a model object that takes them through its
// constructor: left as they are, they are the functions above; tests hand in queues
// that run the work at once.
struct Queues {
    std::function<void(std::function<void()>)> background = dispatch::background;
    std::function<void(QObject* context, std::function<void()>)> main = dispatch::onMain;
    std::function<void(double seconds, QObject* context, std::function<void()>)> after = dispatch::after;
    std::function<void(std::function<void()>)> lane = dispatch::lane;
};

// The background work an object hands out while that work reads the object's members.
// The object's destructor closes it: work not yet started is then skipped, and the
// destructor waits for work already running, so no job outlives what it reads (the
// shared objects end at quit, often while a walk of the disk is still running).
class PendingWork {
public:
    PendingWork();
    ~PendingWork();
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    // `work`, counted while it runs, and skipped once closed.
    std::function<void()> track(std::function<void()> work) const;
    // `queues` whose background and lane work is tracked.
    Queues guard(Queues queues) const;
    // Skips what has not started and waits for what runs. Called again, it does nothing.
    void close();

private:
    struct State;
    static std::function<void()> track(std::shared_ptr<State> state, std::function<void()> work);
    std::shared_ptr<State> state_;
};

// While it lives, `stop` runs (once, on the closing thread) when the lane job running on
// this thread is called off by its lane's close, and at once when it already is; on a
// thread that runs no lane job it never runs. What a job waits on another program for (a
// prompt, a tool) watches this, so a close never waits on a person or a hung program.
class CallOff {
public:
    explicit CallOff(std::function<void()> stop);
    ~CallOff();
    CallOff(const CallOff&) = delete;
    CallOff& operator=(const CallOff&) = delete;

    struct Job;

private:
    std::shared_ptr<Job> job_;
    std::function<void()> stop_;
    CallOff* outer_ = nullptr;
};

// Work that waits on the kernel for one owner (process moves, priorities, prompts), one
// job at a time and in the order handed in, on the lanes' own threads. Each job's answer
// runs on the main thread before the next job is prepared, so a job sees all that came
// before it. Its bookkeeping lives on the main thread; the owner's destructor (or quit)
// closes it. An answer that arrives after the lane is gone is dropped, whatever its context.
class Lane {
public:
    // Runs on the main thread when the work is done.
    using Answer = std::function<void()>;
    // Runs off the main thread; none: nothing to do.
    using Work = std::function<Answer()>;

    // `busyChanged`: called on the main thread when the lane starts or stops working.
    Lane(Queues queues, QObject* context, std::function<void()> busyChanged = {});
    ~Lane();
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // `work` runs after every job handed in before it.
    void run(Work work);
    // `prepare` runs on the main thread when the job's turn comes (at once on an idle lane),
    // reading the state the jobs before it left, and gives the work (none: nothing to do).
    void runPrepared(std::function<Work()> prepare);
    // A job has been handed in and has not finished on the main thread.
    bool busy() const;
    // Skips what has not started, calls off the running job's waits on other programs
    // (they end at once as failures) and waits for it to end; later work is dropped.
    void close();

private:
    struct State;
    static void startNext(const std::shared_ptr<State>& state);

    PendingWork pending_;
    // Shared with nothing: the answers on their way to the main thread hold it weakly.
    std::shared_ptr<State> state_;
};

} // namespace tavimo::dispatch
