// The scan's walk: one folder at a time, the top levels in parallel.
#include "disk/DiskMapScanner.h"

#include "disk/ScanState.h"
#include "platform/Clock.h"
#include "platform/FileFacts.h"
#include "platform/FolderReader.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <algorithm>

namespace tavimo {

namespace {

constexpr std::size_t kKeptChildren = 40;
constexpr std::uint64_t kReportGapNanos = 250'000'000;

QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The file sizes of the regular files below `folder`, links not followed.
std::int64_t logicalSizeBelow(const FolderReader& reader, const QString& folder) {
    std::int64_t sum = 0;
    QStringList folders;
    reader.list(folder, [&](const FolderReader::Entry& e) {
        if (e.type == FolderReader::Entry::Type::folder || e.type == FolderReader::Entry::Type::package)
            folders << childPath(folder, e.name);
        else if (e.isRegularFile)
            sum += e.fileSize;
        return true;
    });
    for (const QString& f : folders) sum += logicalSizeBelow(reader, f);
    return sum;
}

} // namespace

DiskMapScanner::ScanSettings DiskMapScanner::settingsFor(Kind kind, bool hasSpinningDisk) {
    switch (kind) {
    case Kind::main:
        return {false, hasSpinningDisk ? 0 : 2};
    case Kind::drive:
    case Kind::external:
    case Kind::image:
        return {false, 1};
    case Kind::network:
        return {false, 0};
    case Kind::cloud:
        return {true, 0};
    }
    return {};
}

DiskMapScanner::MountPlan DiskMapScanner::planMounts(const VolumeSource& volumes, const ScanTarget& target,
                                                     const QString& home) {
    MountPlan plan;
    const QString root = QDir::cleanPath(target.url);
    const bool startup = target.kind == Kind::main;
    if (startup) plan.counted << root;
    QSet<QString> startupDisks;
    if (startup)
        for (const QString& path : {QStringLiteral("/"), home})
            if (const std::optional<QString> disk = volumes.wholeDiskName(path)) startupDisks.insert(*disk);

    const QList<VolumeSource::Mount> mounts = volumes.mounts();
    // The file system at the root is counted already; each other one of the startup
    // disk is entered once, where its own top folder is mounted.
    QSet<std::uint64_t> entered;
    for (const VolumeSource::Mount& m : mounts)
        if (m.path == root) entered.insert(m.device);
    // A later mount at the same path hides the earlier one.
    QHash<QString, bool> enters;
    QStringList order;
    for (const VolumeSource::Mount& m : mounts) {
        const bool inside = root == QStringLiteral("/") ? m.path != root : m.path.startsWith(root + u'/');
        if (!inside) continue;
        const bool onStartupDisk = startup && m.isFileSystemTop && m.wholeDisk && startupDisks.contains(*m.wholeDisk);
        const bool enter = onStartupDisk && !entered.contains(m.device);
        if (enter) entered.insert(m.device);
        if (!enters.contains(m.path)) order << m.path;
        enters.insert(m.path, enter);
    }
    for (const QString& path : order) {
        if (enters.value(path)) {
            plan.counted << path;
        } else {
            plan.skipped.insert(path);
            plan.skippedParents.insert(QDir::cleanPath(path + QStringLiteral("/..")));
        }
    }
    return plan;
}

std::pair<std::int64_t, std::int64_t> DiskMapScanner::packageSize(const QString& path, const ScanState& state) {
    const std::int64_t allocated = folderAllocatedSize(path, state.files);
    if (!state.logical) return {allocated, allocated};
    return {std::max(logicalSizeBelow(state.folders, path), allocated), allocated};
}

MapNode::Ptr DiskMapScanner::scanFolder(const QString& path, const QString& name, ScanState& state, int depth) {
    auto emptyFolder = [&] { return MapNode::make(name, path, true, 0, 0); };
    if (state.cancelled.load(std::memory_order_relaxed)) return emptyFolder();

    // Files and packages first, then the subfolders, each in listing order.
    struct Child {
        QString name;
        std::int64_t size = 0;
        std::int64_t fileCount = 1;
        MapNode::Ptr folder;
    };
    std::vector<Child> children;
    std::vector<std::pair<QString, QString>> subfolders;  // path, name
    std::array<std::int64_t, 8> kindSums{};
    std::int64_t localSum = 0;
    std::int64_t count = 0;
    const bool inOllamaModels = (path + u'/').contains(u"/.ollama/models/");
    const bool holdsMounts = state.plan.skippedParents.contains(path);

    const bool listed = state.folders.list(path, [&](const FolderReader::Entry& e) {
        if (state.cancelled.load(std::memory_order_relaxed)) return false;
        using Type = FolderReader::Entry::Type;
        if (e.type == Type::symbolicLink) return true;
        const bool isFolder = e.type == Type::folder || e.type == Type::package;
        QString child;
        if (isFolder || holdsMounts) {
            child = childPath(path, e.name);
            if (holdsMounts && state.plan.skipped.contains(child)) return true;
        }
        if (e.type == Type::folder) {
            subfolders.emplace_back(std::move(child), e.name);
            return true;
        }
        std::int64_t size = 0;
        std::int64_t local = 0;
        if (e.type == Type::package) {
            std::tie(size, local) = packageSize(child, state);
        } else {
            local = e.allocatedBytes;
            size = state.logical ? std::max(e.allocatedBytes, e.fileSize) : e.allocatedBytes;
            if (e.linkCount >= 2) {
                std::lock_guard guard(state.lock);
                if (!state.seenHardLinks.insert({e.device, e.inode}).second) size = local = 0;
            }
        }
        children.push_back({e.name, size, 1, nullptr});
        ++count;
        kindSums[kindOf(e.name, inOllamaModels)] += size;
        localSum += local;
        return true;
    });
    if (!listed) {
        std::lock_guard guard(state.lock);
        ++state.unreadable;
        return emptyFolder();
    }

    std::optional<std::int64_t> report;
    {
        std::lock_guard guard(state.lock);
        const std::uint64_t now = state.clock.uptimeNanos();
        if (!state.lastReport || now - *state.lastReport > kReportGapNanos) {
            state.lastReport = now;
            report = state.filesCounted;
        }
        state.filesCounted += count;
        for (std::size_t k = 0; k < kindSums.size(); ++k) state.kinds[k] += kindSums[k];
        state.localBytes += localSum;
    }
    if (report) state.report(*report, path);

    std::vector<MapNode::Ptr> nodes(subfolders.size());
    auto scanSubfolder = [&](std::size_t i) {
        return scanFolder(subfolders[i].first, subfolders[i].second, state, depth + 1);
    };
    if (depth < state.parallelDepth && subfolders.size() >= 2) {
        std::mutex slotsLock;
        state.parallel(subfolders.size(), [&](std::size_t i) {
            MapNode::Ptr node = scanSubfolder(i);
            std::lock_guard guard(slotsLock);
            nodes[i] = std::move(node);
        });
    } else {
        for (std::size_t i = 0; i < subfolders.size(); ++i) {
            if (state.cancelled.load(std::memory_order_relaxed)) break;
            nodes[i] = scanSubfolder(i);
        }
    }
    // A subfolder a stop left out is no child.
    for (MapNode::Ptr& node : nodes)
        if (node) children.push_back({node->name, node->size, node->fileCount, std::move(node)});

    std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.size > b.size; });
    std::int64_t size = 0;
    std::int64_t files = 0;
    for (const Child& c : children) {
        size += c.size;
        files += c.fileCount;
    }
    std::vector<MapNode::Ptr> kept;
    kept.reserve(std::min(children.size(), kKeptChildren) + 1);
    for (std::size_t i = 0; i < children.size() && i < kKeptChildren; ++i) {
        Child& c = children[i];
        if (c.size == 0) continue;
        kept.push_back(c.folder ? std::move(c.folder) : MapNode::make(c.name, childPath(path, c.name), false, c.size, 1));
    }
    if (children.size() > kKeptChildren) {
        std::int64_t restSize = 0;
        std::int64_t restFiles = 0;
        for (std::size_t i = kKeptChildren; i < children.size(); ++i) {
            restSize += children[i].size;
            restFiles += children[i].fileCount;
        }
        if (restSize > 0)
            kept.push_back(MapNode::make(QString::number(children.size() - kKeptChildren) + QStringLiteral(" smaller items"),
                                         std::nullopt, false, restSize, restFiles));
    }
    MapNode::Ptr node = MapNode::make(name, path, true, size, files);
    node->setChildren(std::move(kept));
    return node;
}

} // namespace tavimo
