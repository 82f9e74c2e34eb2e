#pragma once

#include "platform/BlockDevices.h"

#include <QHash>
#include <mutex>

namespace tavimo {

// Whole disks from /sys/block (the real one or a fixture folder), counters from
// /proc/diskstats (512-byte sectors).
class LinuxBlockDevices final : public BlockDevices {
public:
    explicit LinuxBlockDevices(QString sysRoot = QStringLiteral("/sys"), QString procRoot = QStringLiteral("/proc"));

    QList<Disk> physicalDisks() const override;
    QList<Counters> ioCounters() const override;

    // The bus named in a device's sysfs path; none when it names none of the known ones.
    static std::optional<QString> connectionOf(const QString& devicePath);

private:
    bool isDrive(const QString& kernelName) const;
    QString model(const QString& kernelName) const;

    QString sys_;
    QString proc_;
    // Product names by kernel name: read once per device, not once a second.
    mutable std::mutex lock_;
    mutable QHash<QString, QString> models_;
};

} // namespace tavimo
