#pragma once

#include "platform/ResourceUsage.h"

#include <QByteArray>
#include <QString>

namespace tavimo {

class LinuxProcessTable;

// A process's footprint from PROC/PID/status and its bytes written from PROC/PID/io.
// The footprint is what the process holds of its own: anonymous resident memory plus
// what of it went to swap (RssAnon + VmSwap); file pages the kernel can drop at will
// are left out. PROC/PID/io of another user's process is closed to an unprivileged
// reader: then only the footprint is known.
class LinuxResourceUsage final : public ResourceUsageSource {
public:
    // TABLE, when given, is the process table whose last pass read each process's
    // CPU clock; it is asked on the thread that reads it.
    explicit LinuxResourceUsage(const QString& procRoot = QStringLiteral("/proc"),
                                const LinuxProcessTable* table = nullptr);

    ResourceUsage usage(std::int32_t pid) const override;
    // The kernel's process clock: as the table's last pass read it, else read now;
    // none for a fixture tree, whose processes are not this machine's.
    std::optional<std::uint64_t> cpuTimeNanos(std::int32_t pid) const override;

    // RssAnon + VmSwap of a status text in bytes; none when RssAnon is missing.
    static std::optional<std::uint64_t> parseFootprint(const QByteArray& status);
    // The "write_bytes" of an io text; none when missing.
    static std::optional<std::uint64_t> parseWritten(const QByteArray& io);

private:
    QByteArray rootBytes_;
    bool realProc_;
    const LinuxProcessTable* table_;
};

} // namespace tavimo
