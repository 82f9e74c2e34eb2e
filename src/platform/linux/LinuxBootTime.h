#pragma once

#include "platform/BootTime.h"

#include <QByteArray>
#include <QString>

namespace tavimo {

// The boot time from the "btime" line of PROC/stat.
class LinuxBootTime final : public BootTime {
public:
    explicit LinuxBootTime(QString procRoot = QStringLiteral("/proc"));

    std::optional<double> bootTime() const override;

    // The "btime" seconds of a /proc/stat text; none without such a line or above 0.
    static std::optional<double> parseStat(const QByteArray& text);

private:
    QString root_;
};

} // namespace tavimo
