#pragma once

#include "support/FakeProcessControl.h"
#include "support/HeldQueues.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavimo::test {

// Where the one job waiting on a held lane is when a test acts: still queued, running (at
// its first change of a process), done with its answer waiting, or answered.
enum class LaneMoment { queued, running, done, answered };

inline const char* laneMomentName(LaneMoment moment) {
    switch (moment) {
    case LaneMoment::queued: return "queued";
    case LaneMoment::running: return "running";
    case LaneMoment::done: return "done";
    case LaneMoment::answered: return "answered";
    }
    return "";
}

// Runs `act` once at `moment` of the job waiting in `queues`; `control` is what the job
// changes processes through. Leaves what follows on the queues.
inline void actAt(LaneMoment moment, HeldQueues& queues, FakeProcessControl& control, const std::function<void()>& act) {
    switch (moment) {
    case LaneMoment::queued: act(); break;
    case LaneMoment::running: {
        bool acted = false;
        control.beforeChange = [&] {
            if (acted) return;
            acted = true;
            act();
        };
        queues.runBackground();
        control.beforeChange = nullptr;
        ASSERT_TRUE(acted) << "the job changes a process";
        break;
    }
    case LaneMoment::done:
        queues.runBackground();
        ASSERT_FALSE(queues.main.empty()) << "the job's answer waits";
        act();
        break;
    case LaneMoment::answered:
        queues.drain();
        act();
        break;
    }
}

} // namespace tavimo::test
