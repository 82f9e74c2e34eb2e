/*
 * Hands out machine facts straight from public fields, so a test describes a computer by assigning
 * to them, even between two reads. The initial values describe no real machine: zero cores, no
 * memory and neither processor family.
 */
#pragma once

#include "platform/HardwareSource.h"

namespace tavimo::test {

// Fixed machine facts set by the test.
class FakeHardwareSource final : public HardwareSource {
public:
    // Independent of `intel`: nothing derives one from the other, so a test sets the flag it needs
    // and the other stays false.
    bool appleSilicon = false;
    bool intel = false;
    int physical = 0;
    int performance = 0;
    std::uint64_t memory = 0;
    QString brand;
    QStringList gpus;
    bool rotational = false;
    bool battery = false;
    bool translated = false;

    bool isAppleSilicon() const override { return appleSilicon; }
    bool isIntelProcessor() const override { return intel; }
    int physicalCores() const override { return physical; }
    int performanceCores() const override { return performance; }
    std::uint64_t physicalMemoryBytes() const override { return memory; }
    QString cpuBrand() const override { return brand; }
    QStringList gpuNames() const override { return gpus; }
    bool hasRotationalDisk() const override { return rotational; }
    bool hasInternalBattery() const override { return battery; }
    bool runsTranslated() const override { return translated; }
};

} // namespace tavimo::test
