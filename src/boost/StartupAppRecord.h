#pragma once

#include <QString>

namespace tavimo {

// A login app that was heavy while the Mac started.
struct StartupAppRecord {
    QString name;
    qint64 seen = 0;        // start-ups in which it was heavy
    double cpuSeconds = 0;  // CPU use during them

    bool operator==(const StartupAppRecord&) const = default;
};

} // namespace tavimo
