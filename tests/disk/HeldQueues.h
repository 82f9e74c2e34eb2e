/*
 * Puts posted work into two lists, so a test decides when each task runs. The functions from
 * queues() keep a pointer to this object, so it must not move and has to outlive their users.
 */
#pragma once

#include "platform/Dispatch.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace tavimo::test {

// Background and main-thread work held until the test runs it, one task at a time.
struct HeldQueues {
    std::deque<std::function<void()>> background, main;

    dispatch::Queues queues() {
        dispatch::Queues q;
        q.background = [this](std::function<void()> w) { background.push_back(std::move(w)); };
        q.main = [this](QObject*, std::function<void()> w) { main.push_back(std::move(w)); };
        return q;
    }
    static void runFirst(std::deque<std::function<void()>>& q) {
        ASSERT_FALSE(q.empty());
        // Taken off the queue before it runs, because a task may post more work to the same queue.
        auto w = std::move(q.front());
        q.pop_front();
        w();
    }
    void runBackground() { runFirst(background); }
    void runMain() { runFirst(main); }
    void drain() {
        while (!background.empty() || !main.empty()) background.empty() ? runMain() : runBackground();
    }
};

} // namespace tavimo::test
