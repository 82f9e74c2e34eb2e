#pragma once

#include "platform/PowerSource.h"

#include <QString>

namespace tavimo {

// The power supplies in /sys/class/power_supply (or a fixture tree): on battery when
// no mains adapter is online and a system battery (not a mouse's or a keyboard's)
// reports that it discharges.
class LinuxPowerSource final : public PowerSource {
public:
    explicit LinuxPowerSource(QString root = QStringLiteral("/sys/class/power_supply"));
    bool onBattery() const override;

private:
    QString root_;
};

} // namespace tavimo
