#pragma once

#include "disk/DiskMapScanner.h"

#include <QSet>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace tavimo {

class Clock;
class FileFacts;
class FolderReader;

struct DiskMapScanner::MountPlan {
    // Mount points the scan neither enters nor shows.
    QSet<QString> skipped;
    // The folders that hold them, so other folders need no look-up per entry.
    QSet<QString> skippedParents;
    // The mount points whose volumes the tree stands for (the startup disk's).
    QStringList counted;
};

// Shared by all workers of one scan.
struct DiskMapScanner::ScanState {
    struct FileIdentityHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const noexcept {
            return std::hash<std::uint64_t>()(id.first * 0x9e3779b97f4a7c15ull ^ id.second);
        }
    };

    ScanState(ScanSettings settings, const FolderReader& folders, const FileFacts& files, const Clock& clock,
              std::function<void(std::int64_t files, const QString& folder)> report)
        : logical(settings.logical), parallelDepth(settings.parallelDepth), folders(folders), files(files),
          clock(clock), report(std::move(report)) {}

    const bool logical;
    // Above 0 the walk hands folders out to all its workers, all the way down; at 0
    // it lists one folder at a time, in listing order.
    const int parallelDepth;
    std::atomic<bool> cancelled{false};
    // Set before the walk starts, read only during it.
    MountPlan plan;
    const FolderReader& folders;
    const FileFacts& files;
    const Clock& clock;
    // Hands a progress figure to the main thread.
    const std::function<void(std::int64_t files, const QString& folder)> report;

    // Guards every field below; held briefly and never together with another lock.
    std::mutex lock;
    std::int64_t filesCounted = 0;
    int unreadable = 0;
    std::int64_t localBytes = 0;
    std::array<std::int64_t, 8> kinds{};
    // Device and inode of the multiply linked files counted so far.
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, FileIdentityHash> seenHardLinks;
    // Monotonic time of the last progress report; none before the first.
    std::optional<std::uint64_t> lastReport;
};

} // namespace tavimo
