#pragma once

#include "disk/Growth.h"
#include "disk/Suggestion.h"

#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavimo {
class Clock;
class Defaults;
class FileUseDates;
} // namespace tavimo

namespace tavimo::DiskAdvisor {

// The stored free-space history ("diskFreeHistory"): oldest first, each sample
// [seconds since 1970, GiB free]. Empty when missing or not a list of number lists.
QVariantList history(const Defaults& defaults);

// Appends now and the startup volume's free space to the history, at most once
// every 6 hours, keeping the last 60 samples. `freeBytes` none = nothing recorded.
void recordFreeSpace(Defaults& defaults, const Clock& clock, std::optional<std::int64_t> freeBytes);

// "Full in … at this rate (… GB a day)" when the last three weeks' samples show the
// disk filling by more than 0.3 GiB a day and full within 180 days; none otherwise.
// Reads the stored history only.
std::optional<QString> fillForecast(const Defaults& defaults, const Clock& clock);

// The node of the absolute `path` in the tree below `root`; null when the tree does
// not hold it.
MapNode::Ptr findNode(const QString& path, const MapNode::Ptr& root);

// What the suggestions and the growth read besides the tree. The tree itself must
// not change while they run.
struct Context {
    // The user's home folder, without a trailing "/".
    QString home;
    QDateTime now;
    const FileUseDates* dates = nullptr;
    // Whether the disk map may move the item at a path to the Trash.
    std::function<bool(const QString& path)> canRemove;
    // Where the growth snapshots are kept.
    QString historyFolder;
};

// The latest of the dates that tell when an item was last used; none when it has none.
std::optional<QDateTime> lastUsedDate(const QString& path, const FileUseDates& dates);
// The last use of a model entry: that of its three largest files, else its own.
std::optional<QDateTime> modelLastUse(const MapNode::Ptr& node, const FileUseDates& dates);
// Visits `node` and then, depth first, each child in order.
void walk(const MapNode::Ptr& node, const std::function<void(const MapNode::Ptr&)>& visit);
// Appends the nodes below `node` (itself included) that are files with a path.
void collectFiles(const MapNode::Ptr& node, QList<MapNode::Ptr>& files);

// Up to six cleanup suggestions for the tree of a finished scan, largest first.
QList<Suggestion> suggestions(const MapNode::Ptr& root, const Context& context);

// The folders of the tree that grew since the previous scan of the target, and that
// scan's date; the tree's sizes replace the stored snapshot.
struct GrowthReport {
    std::optional<QDateTime> since;
    QList<Growth> growth;
};
GrowthReport growth(const MapNode& root, const QString& targetId, const Context& context);
// The snapshot file of a target in `folder`.
QString snapshotPath(const QString& folder, const QString& targetId);

} // namespace tavimo::DiskAdvisor
