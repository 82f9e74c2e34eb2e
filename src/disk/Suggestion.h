#pragma once

#include "disk/MapNode.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tavimo::DiskAdvisor {

// A cleanup suggestion for a finished disk-map scan.
struct Suggestion {
    QUuid id;
    QString icon;
    QString title;
    QString detail;
    std::int64_t bytes = 0;
    // The tree nodes it names; empty when it only points at a folder.
    QList<MapNode::Ptr> nodes;
    std::optional<QString> reveal;
};

} // namespace tavimo::DiskAdvisor
