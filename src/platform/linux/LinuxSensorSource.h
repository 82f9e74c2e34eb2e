#pragma once

#include "platform/SensorSource.h"

#include <QMutex>
#include <QStringList>
#include <utility>
#include <vector>

namespace tavimo {

// Temperatures and fans from the hwmon chips under /sys/class/hwmon. Linux has no
// SMC and reports no thermal state to apps.
//
// Which files a chip offers, its labels and its marks do not change while it is
// there, so they are found once; each reading then reads only the inputs. A
// missing input (a chip went away) makes the next reading look afresh, and so
// does every 60th reading, for chips that come later.
class LinuxSensorSource final : public SensorSource {
public:
    explicit LinuxSensorSource(QString sysRoot = QStringLiteral("/sys"));

    std::unique_ptr<SMC> openSMC() const override { return nullptr; }
    std::optional<int> reportedThermalState() const override { return std::nullopt; }
    SensorReadings readSensors() const override;

private:
    struct Layout {
        std::vector<std::pair<QString, TemperatureSensor>> temperatures;  // input file, sensor
        QStringList fans;                                                  // input files
    };
    Layout discover() const;

    QString sys_;
    mutable QMutex mutex_;
    mutable std::optional<Layout> layout_;
    mutable int readingsOfLayout_ = 0;

public:
    static constexpr int kReadingsPerDiscovery = 60;
};

} // namespace tavimo
