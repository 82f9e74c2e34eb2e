#include "platform/ConcurrentPerform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace tavimo;

TEST(ConcurrentPerform, RunsEveryIterationOnceAlsoWhenNested) {
    // Three levels of 8 × 8 × 8: far more waiting loops than helper threads, which
    // deadlocks if a loop ever waits for work queued behind busy threads.
    std::vector<std::atomic<int>> runs(8 * 8 * 8);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    dispatch::concurrentPerform(8, [&](std::size_t a) {
        dispatch::concurrentPerform(8, [&](std::size_t b) {
            dispatch::concurrentPerform(8, [&](std::size_t c) {
                runs[a * 64 + b * 8 + c].fetch_add(1);
                std::lock_guard guard(mutex);
                threads.insert(std::this_thread::get_id());
            });
        });
    });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;

    if (std::thread::hardware_concurrency() > 1) {
        // Helpers take part: each iteration holds its thread until another thread has
        // run one too (or a generous time passes), so a loaded machine that is slow to
        // wake the helpers cannot let the caller finish every iteration alone first.
        std::set<std::thread::id> seen;
        std::condition_variable joined;
        dispatch::concurrentPerform(4, [&](std::size_t) {
            std::unique_lock lock(mutex);
            seen.insert(std::this_thread::get_id());
            joined.notify_all();
            joined.wait_for(lock, std::chrono::seconds(10), [&] { return seen.size() > 1; });
        });
        EXPECT_GT(seen.size(), 1u) << "helpers took part";
    }

    int none = 0;
    dispatch::concurrentPerform(0, [&](std::size_t) { ++none; });
    EXPECT_EQ(none, 0);
}
