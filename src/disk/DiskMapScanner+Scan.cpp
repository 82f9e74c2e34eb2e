// The scan's walk: folders handed out to every worker all the way down, or one at a
// time where the disk would rather be read in order.
#include "disk/DiskMapScanner.h"

#include "disk/ScanState.h"
#include "platform/Clock.h"
#include "platform/FileFacts.h"
#include "platform/FolderReader.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <thread>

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

namespace {

// The walk's threads: twice as many as the machine has cores, so that while some
// wait on the disk for a folder's entries the others keep the cores busy. On an
// 8-core machine, 16 threads read /usr with a cold cache in about two thirds of the
// time 8 took, and with a warm one within a tenth of it.
unsigned walkThreads() { return 2 * std::max(1u, std::thread::hardware_concurrency()); }

} // namespace

// Folders waiting to be listed, shared by the workers of one scan. Last in, first
// out: each worker goes deep first, so the folders listed but not finished stay few.
class DiskMapScanner::Walk {
public:
    explicit Walk(ScanState& state) : state_(state) {}

    MapNode::Ptr run(const QString& path, const QString& name) {
        auto* root = new Folder;
        root->path = path;
        root->name = name;
        waiting_.push_back(root);
        const unsigned threads = state_.parallelDepth > 0 ? walkThreads() : 1;
        std::vector<std::thread> helpers;
        helpers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the workers that did start share the walk
            }
        }
        work();
        for (std::thread& t : helpers) t.join();
        return result_ ? result_ : MapNode::make(name, path, true, 0, 0);
    }

private:
    // A file, package or finished subfolder of a folder being listed.
    struct Child {
        QString name;
        std::int64_t size = 0;
        std::int64_t fileCount = 1;
        MapNode::Ptr folder;
    };
    // One folder of the walk, from its listing until its last subfolder is done. The
    // worker that lists it hands its subfolders out; the worker that finishes the last
    // of them finishes the folder, so no thread ever waits for another.
    struct Folder {
        QString path;
        QString name;
        Folder* parent = nullptr;
        // Its place among the parent's subfolders.
        std::size_t slot = 0;
        // Files and packages in listing order.
        std::vector<Child> files;
        // One slot per subfolder in listing order; empty for one a stop left out.
        std::vector<MapNode::Ptr> subfolders;
        std::atomic<std::size_t> pending{0};
    };

    static bool listFolder(const QString& path, ScanState& state, std::vector<Child>& children,
                           std::vector<std::pair<QString, QString>>& subfolders);
    static MapNode::Ptr folderNode(const QString& path, const QString& name, std::vector<Child>& children,
                                   std::vector<MapNode::Ptr> subfolders);

    void work() {
        for (;;) {
            Folder* folder = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !waiting_.empty() || done_; });
                if (waiting_.empty()) return;
                folder = waiting_.back();
                waiting_.pop_back();
            }
            list(folder);
        }
    }

    void list(Folder* folder) {
        // A stop leaves the folder out; the folders already waiting drain the same way.
        if (state_.cancelled.load(std::memory_order_relaxed)) return finish(folder, nullptr);
        std::vector<std::pair<QString, QString>> subfolders;
        if (!listFolder(folder->path, state_, folder->files, subfolders))
            return finish(folder, MapNode::make(folder->name, folder->path, true, 0, 0));
        if (subfolders.empty()) return finish(folder, folderNode(folder->path, folder->name, folder->files, {}));
        const std::size_t count = subfolders.size();
        folder->subfolders.resize(count);
        folder->pending.store(count, std::memory_order_relaxed);
        std::vector<Folder*> children(count);
        for (std::size_t i = 0; i < count; ++i) {
            children[i] = new Folder;
            children[i]->path = std::move(subfolders[i].first);
            children[i]->name = std::move(subfolders[i].second);
            children[i]->parent = folder;
            children[i]->slot = i;
        }
        // Once handed out, `folder` may be finished and gone at any moment.
        std::lock_guard lock(mutex_);
        waiting_.insert(waiting_.end(), children.rbegin(), children.rend());
        if (count > 1) wake_.notify_all();
        else wake_.notify_one();
    }

    // Hands the folder's node to its parent, and finishes each parent whose last
    // subfolder that was.
    void finish(Folder* folder, MapNode::Ptr node) {
        for (;;) {
            Folder* parent = folder->parent;
            const std::size_t slot = folder->slot;
            delete folder;
            if (!parent) {
                std::lock_guard lock(mutex_);
                result_ = std::move(node);
                done_ = true;
                wake_.notify_all();
                return;
            }
            parent->subfolders[slot] = std::move(node);
            if (parent->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            node = state_.cancelled.load(std::memory_order_relaxed)
                       ? nullptr
                       : folderNode(parent->path, parent->name, parent->files, std::move(parent->subfolders));
            folder = parent;
        }
    }

    ScanState& state_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Folder*> waiting_;
    bool done_ = false;
    MapNode::Ptr result_;
};

MapNode::Ptr DiskMapScanner::scanTree(const QString& path, const QString& name, ScanState& state) {
    return Walk(state).run(path, name);
}

bool DiskMapScanner::Walk::listFolder(const QString& path, ScanState& state, std::vector<Child>& children,
                                      std::vector<std::pair<QString, QString>>& subfolders) {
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
        return false;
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
    return true;
}

MapNode::Ptr DiskMapScanner::Walk::folderNode(const QString& path, const QString& name,
                                              std::vector<Child>& children, std::vector<MapNode::Ptr> subfolders) {
    // A subfolder a stop left out is no child.
    for (MapNode::Ptr& node : subfolders)
        if (node) children.push_back({node->name, node->size, node->fileCount, std::move(node)});

    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.size > b.size; });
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
        // What the folded items hold of each kind, so a move can take it out of the kind totals.
        auto restKinds = std::make_unique<MapNode::KindBytes>();
        for (std::size_t i = kKeptChildren; i < children.size(); ++i) {
            const Child& c = children[i];
            restSize += c.size;
            restFiles += c.fileCount;
            if (c.folder) c.folder->addKinds(*restKinds);
            else (*restKinds)[kindIndex(childPath(path, c.name))] += c.size;
        }
        if (restSize > 0) {
            MapNode::Ptr folded = MapNode::make(QString::number(children.size() - kKeptChildren) +
                                                    QStringLiteral(" smaller items"),
                                                std::nullopt, false, restSize, restFiles);
            folded->foldedKinds = std::move(restKinds);
            kept.push_back(std::move(folded));
        }
    }
    MapNode::Ptr node = MapNode::make(name, path, true, size, files);
    node->setChildren(std::move(kept));
    return node;
}

} // namespace tavimo
