#include "platform/ConcurrentPerform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tavimo::dispatch {

namespace {

// Helper threads that take a job only when one of them is idle; the jobs never wait
// in a queue for a busy thread.
class HelperPool {
public:
    explicit HelperPool(unsigned helpers) {
        for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { run(); });
    }
    // Lives for the whole process; detached so that an exit never waits on it.
    ~HelperPool() {
        for (std::thread& t : threads_) t.detach();
    }

    // Hands `job` to an idle helper; false when none is idle.
    bool tryStart(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        if (idle_ == 0) return false;
        --idle_;
        jobs_.push_back(std::move(job));
        wake_.notify_one();
        return true;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        ++idle_;
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    unsigned idle_ = 0;
    std::vector<std::thread> threads_;
};

HelperPool& helpers() {
    // The caller's own thread is the first worker.
    static HelperPool* pool = new HelperPool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return *pool;
}

// One call's iterations, shared by the caller and its helpers.
struct Loop {
    Loop(const std::function<void(std::size_t)>& body, std::size_t count) : body(body), count(count) {}

    const std::function<void(std::size_t)>& body;
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    unsigned running = 0;

    void work() {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    }
};

} // namespace

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    Loop loop(body, count);
    HelperPool& pool = helpers();
    auto helper = [&loop] {
        loop.work();
        std::lock_guard lock(loop.mutex);
        if (--loop.running == 0) loop.done.notify_all();
    };
    // Recruits before each of its own iterations, so helpers that become idle while
    // the loop runs join it.
    for (;;) {
        if (loop.next.load() + 1 < count) {
            std::unique_lock lock(loop.mutex);
            ++loop.running;
            lock.unlock();
            if (!pool.tryStart(helper)) {
                lock.lock();
                --loop.running;
            }
        }
        const std::size_t i = loop.next.fetch_add(1);
        if (i >= count) break;
        body(i);
    }
    std::unique_lock lock(loop.mutex);
    loop.done.wait(lock, [&loop] { return loop.running == 0; });
}

} // namespace tavimo::dispatch
