#pragma once

#include "disk/MapNode.h"

#include <QStringList>

namespace tavimo::test {

// A disk-map tree built from paths below "/", each file's size added to its folders.
// Children stay in the order they were added.
struct MapTree {
    MapNode::Ptr root = MapNode::make("Home", QStringLiteral("/"), true, 0, 0);

    MapNode::Ptr at(const QString& path, bool isFolder, std::int64_t size = 0) {
        MapNode::Ptr node = root;
        QString sofar;
        const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            sofar += u'/' + pieces[i];
            const bool last = i == pieces.size() - 1;
            MapNode::Ptr next;
            for (const MapNode::Ptr& c : node->children)
                if (c->name == pieces[i]) next = c;
            if (!next) {
                next = MapNode::make(pieces[i], sofar, !last || isFolder, 0, 0);
                next->parent = node;
                node->children.push_back(next);
            }
            node = next;
        }
        for (MapNode::Ptr n = node; n; n = n->parent.lock()) {
            n->size += size;
            n->fileCount += isFolder ? 0 : 1;
        }
        return node;
    }
    MapNode::Ptr file(const QString& path, std::int64_t size) { return at(path, false, size); }
};

} // namespace tavimo::test
