#pragma once

#include "disk/DiskMapScanner.h"
#include "platform/Defaults.h"
#include "support/FakeBundleInfo.h"
#include "support/FakeClock.h"
#include "support/FakeFileFacts.h"
#include "support/FakeFilePreview.h"
#include "support/FakeFileUseDates.h"
#include "support/FakeFolderReader.h"
#include "support/FakeTrash.h"
#include "support/FakeVolumeSource.h"
#include "support/HeldQueues.h"
#include "support/TempDir.h"

#include <memory>

namespace tavimo::test {

// A disk-map scanner over fakes, its queues held until the test runs them.
struct ScannerRig {
    TempDir dir;
    FakeVolumeSource volumes;
    FakeFolderReader folders;
    FakeFileFacts files;
    FakeTrash trash;
    // Where the collector's moves go: the fake unless a test gives a real Trash.
    Trash* movesTo = &trash;
    FakeFilePreview preview;
    FakeBundleInfo bundles;
    FakeClock clock;
    FakeFileUseDates dates;
    Defaults defaults{dir.file("defaults.ini")};
    HeldQueues held;
    QString home = QStringLiteral("/home/al");

    std::unique_ptr<DiskMapScanner> make(const FolderReader* reader = nullptr, DiskMapScanner::Advisor advise = {}) {
        DiskMapScanner::Services s;
        s.volumes = &volumes;
        s.folders = reader ? reader : &folders;
        s.files = &files;
        s.trash = movesTo;
        s.preview = &preview;
        s.bundles = &bundles;
        s.clock = &clock;
        s.defaults = &defaults;
        s.dates = &dates;
        s.home = home;
        s.historyFolder = dir.file("Disk history");
        s.queues = held.queues();
        s.advise = std::move(advise);
        return std::make_unique<DiskMapScanner>(std::move(s));
    }
};

// The node at `path` below `node`, through kept children; null when not kept.
inline MapNode::Ptr nodeAt(const MapNode::Ptr& node, const QString& path) {
    if (!node || node->url == path) return node;
    for (const MapNode::Ptr& child : node->children)
        if (child->url && (path == *child->url || path.startsWith(*child->url + u'/')))
            if (MapNode::Ptr found = nodeAt(child, path)) return found;
    return nullptr;
}

inline QStringList childNames(const MapNode::Ptr& node) {
    QStringList names;
    for (const MapNode::Ptr& child : node->children) names << child->name;
    return names;
}

} // namespace tavimo::test
