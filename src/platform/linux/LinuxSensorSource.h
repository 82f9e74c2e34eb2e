#pragma once

#include "platform/SensorSource.h"

namespace tavimo {

// Temperatures and fans from the hwmon chips under /sys/class/hwmon. Linux has no
// SMC and reports no thermal state to apps.
class LinuxSensorSource final : public SensorSource {
public:
    explicit LinuxSensorSource(QString sysRoot = QStringLiteral("/sys"));

    std::unique_ptr<SMCDriver> openSMC() const override { return nullptr; }
    std::optional<int> reportedThermalState() const override { return std::nullopt; }
    SensorReadings readSensors() const override;

private:
    QString sys_;
};

} // namespace tavimo
