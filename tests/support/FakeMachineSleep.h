#pragma once

#include "platform/MachineSleep.h"

namespace tavimo::test {

// Counts the requests to sleep.
class FakeMachineSleep final : public MachineSleep {
public:
    void sleepNow() override { ++requests; }

    int requests = 0;
};

} // namespace tavimo::test
