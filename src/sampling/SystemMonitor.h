#pragma once

#include "platform/Clock.h"
#include "platform/SystemSource.h"
#include "sampling/GPUClientSample.h"
#include "sampling/SystemSnapshot.h"
#include "sampling/ThermalSensors.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

class GPURegistry;
class SensorSource;

// Measures the whole machine once per tick. Rates and shares are measured between
// two calls, so each operation keeps its previous counters; the first call reports 0.
class SystemMonitor {
public:
    SystemMonitor();
    SystemMonitor(const SystemSource& source, GPURegistry& registry, const SensorSource& sensors,
                  const Clock& clock, bool appleSilicon);

    // The tick's snapshot: empty, CPU, GPU, memory, disk, then the thermal reading.
    SystemSnapshot snapshot();
    SystemSnapshot emptySnapshot() const;

    double cpuPercent();
    std::optional<double> gpuBusyPercent() const;
    void readMemory(SystemSnapshot& snapshot) const;
    void readDisk(SystemSnapshot& snapshot);
    SystemSource::DiskCounters diskCounters() const;

    struct GPUClientTime {
        std::int32_t pid = 0;
        QString name;
        std::uint64_t nanos = 0;
        bool operator==(const GPUClientTime&) const = default;
    };
    std::vector<GPUClientSample> gpuClients();
    // Each process's GPU time over all its clients, under the name of its last one.
    std::vector<GPUClientTime> gpuClientTimes();

    ThermalSensors& sensors() { return sensors_; }
    const SystemSource& source() const { return source_; }
    const GPURegistry& gpuRegistry() const { return registry_; }
    bool appleSilicon() const { return appleSilicon_; }

private:
    const SystemSource& source_;
    GPURegistry& registry_;
    const Clock& clock_;
    ThermalSensors sensors_;
    const bool appleSilicon_;
    std::optional<SystemSource::CPUTicks> lastTicks_;
    struct DiskMark {
        std::uint64_t read = 0;
        std::uint64_t write = 0;
        std::uint64_t time = 0;
    };
    std::optional<DiskMark> lastDisk_;
    QHash<std::int32_t, std::uint64_t> lastGPUTimes_;
    std::uint64_t lastGPUSampleTime_ = 0;
};

} // namespace tavimo
