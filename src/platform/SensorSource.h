#pragma once

#include "platform/SMC.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tavimo {

// One temperature sensor a platform exposes outside an SMC (Linux hwmon).
struct TemperatureSensor {
    // `zone` is the firmware's (ACPI) thermal zone: the machine's heat where no
    // processor sensor is there; `other` is anything else (disks, NVMe, batteries,
    // network chips), which says nothing about the machine's heat.
    enum class Kind { cpu, gpu, zone, other };
    Kind kind = Kind::other;
    QString chip;   // driver name, "coretemp", "amdgpu" …
    QString label;  // "Package id 0", "edge" …; empty when unlabelled
    double celsius = 0;
    std::optional<double> high;      // the chip's own "too hot" mark
    std::optional<double> critical;  // the chip's critical mark
};

struct SensorReadings {
    std::vector<TemperatureSensor> temperatures;
    std::vector<double> fansRPM;  // in the platform's listing order
};

// Where temperatures, fans and the thermal state come from.
class SensorSource {
public:
    virtual ~SensorSource() = default;

    // The SMC connection; null where there is none.
    virtual std::unique_ptr<SMC> openSMC() const = 0;
    // The thermal state the operating system reports to apps (0 nominal, 1 fair,
    // 2 serious, 3 critical); none on systems without such a report.
    virtual std::optional<int> reportedThermalState() const = 0;
    // Sensor chips outside the SMC; empty where there are none.
    virtual SensorReadings readSensors() const = 0;

    static SensorSource& system();
};

} // namespace tavimo
