/*
 * Declares a hardware source whose two root folders are chosen once, at construction, and default
 * to the real /proc and /sys.
 */
#pragma once

#include "platform/HardwareSource.h"

namespace tavimo {

// Fixed machine facts from /proc/cpuinfo, /proc/meminfo, /sys and sysconf.
class LinuxHardwareSource final : public HardwareSource {
public:
    // Passing other roots points the source at a fixture tree; `explicit` keeps a lone string from
    // turning into a source.
    explicit LinuxHardwareSource(QString procRoot = QStringLiteral("/proc"),
                                 QString sysRoot = QStringLiteral("/sys"));

    bool isAppleSilicon() const override;
    bool isIntelProcessor() const override;
    int physicalCores() const override;
    int performanceCores() const override;
    std::uint64_t physicalMemoryBytes() const override;
    QString cpuBrand() const override;
    QStringList gpuNames() const override;
    bool hasRotationalDisk() const override;
    bool hasInternalBattery() const override;

private:
    QString proc_;
    QString sys_;
};

} // namespace tavimo
