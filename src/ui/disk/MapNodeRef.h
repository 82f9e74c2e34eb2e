#pragma once

#include "disk/MapNode.h"

#include <QMetaType>
#include <QObject>
#include <QVariant>

namespace tavimo {

// A node of the disk map as the views pass it around: QML holds it as a value and
// hands it back to the card's actions; it keeps the node alive while held.
struct MapNodeRef {
    Q_GADGET
    Q_PROPERTY(bool valid READ valid)
    Q_PROPERTY(QString name READ name)

public:
    MapNode::Ptr node;

    bool valid() const { return bool(node); }
    QString name() const { return node ? node->name : QString(); }
    bool operator==(const MapNodeRef& other) const { return node == other.node; }

    static QVariant wrap(MapNode::Ptr node) { return node ? QVariant::fromValue(MapNodeRef{std::move(node)}) : QVariant(); }
    // None for anything that is not a node.
    static MapNode::Ptr unwrap(const QVariant& value) {
        return value.canConvert<MapNodeRef>() ? value.value<MapNodeRef>().node : nullptr;
    }
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::MapNodeRef)
