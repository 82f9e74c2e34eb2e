#pragma once

#include "platform/SensorSource.h"
#include "sampling/ThermalReading.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo {

// Fills a tick's ThermalReading. With an SMC it tries fixed candidate key lists
// once, keeps the keys that give plausible values and reads only those from then
// on; without one it takes the platform's sensor chips.
class ThermalSensors {
public:
    explicit ThermalSensors(const SensorSource& source = SensorSource::system());

    ThermalReading read(bool appleSilicon);

    QStringList discoverKeys(const QStringList& candidates, bool firstOnly);
    std::optional<double> averageTemperature(const QStringList& keys);

    bool hasSMC() const { return smc_ != nullptr; }
    const std::optional<QStringList>& cpuKeys() const { return cpuKeys_; }
    const std::optional<QStringList>& gpuKeys() const { return gpuKeys_; }

    static const QStringList& cpuCandidates(bool appleSilicon);
    static const QStringList& gpuCandidates(bool appleSilicon);
    static inline const QString fanKey = QStringLiteral("F0Ac");

    // Platform sensor chips → reading (mean CPU and GPU temperatures, first fan).
    static ThermalReading fromSensors(const SensorReadings& readings);
    // The thermal state a set of sensors implies from their own high and critical
    // marks: CPU and GPU sensors, else the firmware's thermal zone; never others.
    static ThermalState stateFromMarks(const std::vector<TemperatureSensor>& sensors);

    static bool isPlausible(double celsius) { return celsius > 10 && celsius < 125; }

private:
    const SensorSource& source_;
    std::unique_ptr<SMC> smc_;
    std::optional<QStringList> cpuKeys_;
    std::optional<QStringList> gpuKeys_;
};

} // namespace tavimo
