#pragma once

#include "platform/PowerSource.h"

namespace tavimo {

// The power source as `pmset -g batt` reports it; a failed run reads as plugged in.
class PmsetPowerSource final : public PowerSource {
public:
    bool onBattery() const override;
};

} // namespace tavimo
