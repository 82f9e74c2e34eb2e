#pragma once

#include "platform/PowerSource.h"

namespace tavimo {

class CommandRunner;

// The power source as `pmset -g batt` reports it; a failed run reads as plugged in.
class PmsetPowerSource final : public PowerSource {
public:
    explicit PmsetPowerSource(CommandRunner& runner) : runner_(runner) {}
    bool onBattery() const override;

private:
    CommandRunner& runner_;
};

} // namespace tavimo
