#pragma once

#include <QDateTime>
#include <QStringList>

namespace tavimo {

// One learned start-up: when, how long until the Mac was ready, which login apps were calmed.
struct RestartRecord {
    QDateTime date;
    double readySeconds = 0;
    QStringList calmed;

    bool operator==(const RestartRecord&) const = default;
};

} // namespace tavimo
