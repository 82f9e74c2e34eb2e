#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>

namespace tavimo::DiskAdvisor {

// A folder that grew since the previous scan of the same target.
struct Growth {
    QUuid id;
    QString name;
    // With the home folder written "~".
    QString path;
    std::int64_t delta = 0;
};

} // namespace tavimo::DiskAdvisor
