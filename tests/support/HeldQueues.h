#pragma once

#include "platform/Dispatch.h"

#include <deque>
#include <gtest/gtest.h>
#include <mutex>

namespace tavimo::test {

// Background and main-thread work held until the test runs it, one task at a time.
// Work may be handed in from any thread (a parallel walk reports from its workers).
struct HeldQueues {
    std::deque<std::function<void()>> background, main;
    std::mutex mutex;

    dispatch::Queues queues() {
        dispatch::Queues q;
        q.background = [this](std::function<void()> w) {
            std::lock_guard guard(mutex);
            background.push_back(std::move(w));
        };
        q.main = [this](QObject*, std::function<void()> w) {
            std::lock_guard guard(mutex);
            main.push_back(std::move(w));
        };
        // A lane's jobs wait in the same line as the rest of the background work.
        q.lane = q.background;
        return q;
    }
    void runFirst(std::deque<std::function<void()>>& q) {
        std::function<void()> w;
        {
            std::lock_guard guard(mutex);
            ASSERT_FALSE(q.empty());
            w = std::move(q.front());
            q.pop_front();
        }
        w();
    }
    // The first background task, taken out to be run later.
    std::function<void()> takeBackground() {
        std::lock_guard guard(mutex);
        if (background.empty()) return {};
        std::function<void()> w = std::move(background.front());
        background.pop_front();
        return w;
    }
    void runBackground() { runFirst(background); }
    void runMain() { runFirst(main); }
    void drain() {
        while (!background.empty() || !main.empty()) background.empty() ? runMain() : runBackground();
    }
};

} // namespace tavimo::test
