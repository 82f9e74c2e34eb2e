#pragma once

#include "platform/PowerSource.h"

#include <atomic>

namespace tavimo::test {

// A power source the test switches; counts how often it was read.
class FakePowerSource final : public PowerSource {
public:
    bool onBattery() const override {
        ++reads;
        return battery;
    }

    bool battery = false;
    mutable std::atomic<int> reads{0};
};

} // namespace tavimo::test
