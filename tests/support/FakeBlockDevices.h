#pragma once

#include "platform/BlockDevices.h"

namespace tavimo::test {

// Drives and byte counters the test sets.
class FakeBlockDevices final : public BlockDevices {
public:
    QList<Disk> disks;
    QList<Counters> counters;

    QList<Disk> physicalDisks() const override { return disks; }
    QList<Counters> ioCounters() const override { return counters; }
};

} // namespace tavimo::test
