#pragma once

#include "sampling/ThermalReading.h"

#include <QMetaType>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace tavimo {

// The whole machine once per tick.
struct SystemSnapshot {
    Q_GADGET
    Q_PROPERTY(double cpuPercent MEMBER cpuPercent)
    Q_PROPERTY(QVariant gpuPercent READ gpuPercentValue)
    Q_PROPERTY(quint64 memoryUsedBytes MEMBER memoryUsedBytes)
    Q_PROPERTY(quint64 memoryTotalBytes MEMBER memoryTotalBytes)
    Q_PROPERTY(quint64 swapUsedBytes MEMBER swapUsedBytes)
    Q_PROPERTY(int memoryPressure MEMBER memoryPressure)
    Q_PROPERTY(double diskReadPerSec MEMBER diskReadPerSec)
    Q_PROPERTY(double diskWritePerSec MEMBER diskWritePerSec)
    Q_PROPERTY(qint64 diskFreeBytes MEMBER diskFreeBytes)
    Q_PROPERTY(qint64 diskTotalBytes MEMBER diskTotalBytes)
    Q_PROPERTY(tavimo::ThermalReading thermal MEMBER thermal)
public:
    double cpuPercent = 0;               // busy share of all processors, 0 to 100
    std::optional<double> gpuPercent;    // busiest GPU's utilisation
    std::uint64_t memoryUsedBytes = 0;
    std::uint64_t memoryTotalBytes = 0;
    std::uint64_t swapUsedBytes = 0;
    std::int32_t memoryPressure = 1;     // 1 normal, 2 warning, 4 critical
    double diskReadPerSec = 0;
    double diskWritePerSec = 0;
    std::int64_t diskFreeBytes = 0;      // home volume, for important use
    std::int64_t diskTotalBytes = 0;
    ThermalReading thermal;

    // Every field at its empty value; the total is this machine's physical memory.
    static SystemSnapshot empty();
    static SystemSnapshot empty(std::uint64_t memoryTotalBytes);

    QVariant gpuPercentValue() const { return gpuPercent ? QVariant(*gpuPercent) : QVariant(); }

    bool operator==(const SystemSnapshot&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::SystemSnapshot)
