#pragma once

#include "platform/Dispatch.h"

namespace tavimo::test {

// Queues that run background work and hand-offs at once, on the calling thread, so
// a test sees their effect when the call returns.
inline dispatch::Queues immediateQueues() {
    return {
        [](std::function<void()> work) { work(); },
        [](QObject*, std::function<void()> work) { work(); },
        [](double, QObject*, std::function<void()> work) { work(); },
        [](std::function<void()> work) { work(); },
    };
}

} // namespace tavimo::test
