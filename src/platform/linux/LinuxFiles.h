#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo::linuxfs {

// One small read of a /proc or /sys file (they report size 0, so QFile's
// buffering buys nothing); none when it cannot be opened or read.
std::optional<QByteArray> readSmallFile(const QByteArray& path);
std::optional<QByteArray> readSmallFile(const QString& path);
// The file's text without surrounding white space.
std::optional<QByteArray> readTrimmed(const QString& path);
// The file as one unsigned decimal number.
std::optional<std::uint64_t> readNumber(const QString& path);

// Entries of a folder (no "." or ".."); empty when it cannot be listed, none
// when the folder cannot be opened.
std::optional<QStringList> listFolder(const QString& path);
// The entries of the open folder DIRFD named by a decimal number (a /proc listing,
// a process's descriptors, 0 among them), read from its start in the folder's order;
// false when the folder cannot be read.
bool readNumberedEntries(int dirFd, std::vector<std::int32_t>& out);
// Entries named `prefix` followed by a decimal number, in numeric order.
QStringList numberedEntries(const QStringList& names, const QString& prefix);

// "/proc/meminfo" as bytes by field name ("MemTotal" → 16 GiB …).
QHash<QByteArray, std::uint64_t> parseMeminfo(const QByteArray& text);

// PROC/meminfo parsed; empty when unreadable.
QHash<QByteArray, std::uint64_t> readMeminfo(const QString& procRoot);

// The machine's installed memory in bytes: its online memory blocks under
// SYS/devices/system/memory. MemTotal leaves out what the kernel reserves at boot,
// so it reads a few hundred megabytes short of the installed figure; it stands in
// where the kernel lists no blocks. 0 when neither can be read.
std::uint64_t installedMemoryBytes(const QString& procRoot, const QString& sysRoot);

// A kernel CPU list ("0-3,8,10-11") as the set of CPU numbers, each below
// `possibleCPUs`; numbers at or past it are left out.
QList<int> parseCPUList(const QByteArray& text, int possibleCPUs);
// How many CPUs the kernel can ever have (SYS/devices/system/cpu/possible).
int possibleCPUCount(const QString& sysRoot);

// Whole physical disks under SYS/block: entries backed by a device (so no
// partitions, loop, RAM, zram or device-mapper disks). None when the folder
// cannot be listed.
std::optional<QStringList> physicalDisks(const QString& sysRoot);
bool isPhysicalDisk(const QString& sysRoot, const QString& name);

// Whether a /sys/class/power_supply entry is the machine's own battery: of type
// Battery, and not a device's (mice and keyboards report the scope "Device").
bool isSystemBattery(const QString& supplyFolder);

} // namespace tavimo::linuxfs
