#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tavimo {

// The machine's fixed facts for the hardware probe. Each answer falls back to
// 0, false or empty when it cannot be read.
class HardwareSource {
public:
    virtual ~HardwareSource() = default;

    // Apple's own processors (an Apple machine, whatever system it runs).
    virtual bool isAppleSilicon() const = 0;
    // A processor of Intel's, as the processor itself reports its maker.
    virtual bool isIntelProcessor() const = 0;
    virtual int physicalCores() const = 0;
    // Performance cores of a hybrid processor; 0 where cores are all alike.
    virtual int performanceCores() const = 0;
    virtual std::uint64_t physicalMemoryBytes() const = 0;
    // The processor's brand text as the platform gives it (not cleaned).
    virtual QString cpuBrand() const = 0;
    // Model names of the graphics processors. May run a tool: call off the main thread.
    virtual QStringList gpuNames() const = 0;
    // Any whole physical disk with a rotational medium.
    virtual bool hasRotationalDisk() const = 0;
    // The machine has an internal battery (a laptop). May run a tool.
    virtual bool hasInternalBattery() const = 0;
    // This process runs through the processor's translation layer (an Intel build on
    // Apple's processors). Only macOS has one; elsewhere a build is always native.
    virtual bool runsTranslated() const { return false; }

    static HardwareSource& system();
};

} // namespace tavimo
