#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// The machine's physical drives and their cumulative byte counters. Blocks; any thread.
class BlockDevices {
public:
    struct Disk {
        // The kernel's name ("sda", "nvme0n1").
        QString kernelName;
        // The product name as the device reports it, untrimmed; empty when it has none.
        QString model;
        bool rotational = false;
        // The bus it hangs on ("USB", "SATA", "NVMe" …); none when not known.
        std::optional<QString> connection;
        // Removable, or on USB.
        bool isExternal = false;
    };
    struct Counters {
        // The product name, as in `Disk::model`.
        QString model;
        std::uint64_t readBytes = 0;
        std::uint64_t writtenBytes = 0;
    };

    virtual ~BlockDevices() = default;

    // Whole physical disks in the kernel's order; loop, RAM, zram and device-mapper
    // devices are none.
    virtual QList<Disk> physicalDisks() const = 0;
    // Bytes read and written since boot by each physical disk.
    virtual QList<Counters> ioCounters() const = 0;

    static BlockDevices& system();
};

} // namespace tavimo
