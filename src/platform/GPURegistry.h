#pragma once

#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// The graphics processors as a driver registry describes them: property tables
// keyed by the macOS accelerator names ("PerformanceStatistics", "model",
// "VRAM,totalMB", "IOUserClientCreator", "AppUsage" …). Numbers are QVariant numbers,
// texts QString, raw data QByteArray, lists QVariantList, tables QVariantMap.
struct Accelerator {
    std::uint64_t id = 0;
    // None when the entry's properties cannot be read as a table.
    std::optional<QVariantMap> properties;
    // The property tables of its parents, nearest first.
    std::vector<QVariantMap> ancestors;

    // The first value of `key` in the entry itself, then up its parents; invalid
    // when none holds it.
    QVariant searchUp(const QString& key) const;
};

// One client a process holds on an accelerator.
struct AcceleratorClient {
    std::uint64_t acceleratorID = 0;
    QVariant creator;   // "IOUserClientCreator": "pid N, name"
    QVariant appUsage;  // "AppUsage": list of tables with "accumulatedGPUTime" (ns)
};

// A registry value as a number; none for any other kind of value.
std::optional<double> registryNumber(const QVariant& value);
// The same as an unsigned byte or nanosecond count (negative numbers read 0).
std::optional<std::uint64_t> registryUnsigned(const QVariant& value);

class GPURegistry {
public:
    virtual ~GPURegistry() = default;

    // In registry order; none when the accelerators cannot be listed. Cheap: reads
    // properties only. Safe from any thread.
    virtual std::optional<std::vector<Accelerator>> accelerators() const = 0;
    // Every client of every accelerator, accelerator by accelerator; none when the
    // accelerators cannot be listed. Main thread only.
    virtual std::optional<std::vector<AcceleratorClient>> clients() = 0;

    static GPURegistry& system();
};

} // namespace tavimo
