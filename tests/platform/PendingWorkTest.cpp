/*
 * Checks that closing a set of tracked work waits for what is running and disarms what has not
 * begun. Work enters through guarded queues, here backed by a real thread, or through a function
 * wrapped by track.
 */
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tavimo;

namespace {

TEST(PendingWork, CloseWaitsForRunningWorkAndSkipsWhatHasNotStarted) {
    std::atomic<bool> started = false, release = false, finished = false, lateRan = false;
    std::function<void()> late;
    std::thread worker;
    {
        dispatch::PendingWork pending;
        const dispatch::Queues queues = pending.guard({.background = [&](std::function<void()> w) {
            worker = std::thread(std::move(w));
        }});
        queues.background([&] {
            started = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // These 50 ms keep the work busy after release is set, so a close that did not wait
            // would leave finished false.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        });
        late = pending.track([&] { lateRan = true; });
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
        // The destructor closes: it must not return before the running work ends.
    }
    EXPECT_TRUE(finished) << "closed while its work still ran";
    // The wrapper is called after pending is destroyed, so it must not depend on that object still
    // living.
    late();
    EXPECT_FALSE(lateRan) << "work that had not started runs after the close";
    worker.join();
}

TEST(PendingWork, WorkRunsWhileOpenAndCloseTwiceIsHarmless) {
    dispatch::PendingWork pending;
    int runs = 0;
    pending.track([&] { ++runs; })();
    pending.track([&] { ++runs; })();
    EXPECT_EQ(runs, 2);
    pending.close();
    pending.close();
    // A wrapper made after the close does nothing either: runs stays at 2.
    pending.track([&] { ++runs; })();
    EXPECT_EQ(runs, 2);
}

} // namespace
