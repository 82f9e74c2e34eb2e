#pragma once

#include "disk/Growth.h"
#include "disk/Suggestion.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QDateTime>
#include <QList>
#include <QVariantList>
#include <cstdint>
#include <optional>

namespace tavimo::DiskAdvisor {

// The stored free-space history ("diskFreeHistory"): oldest first, each sample
// [seconds since 1970, GiB free]. Empty when missing or not a list of number lists.
QVariantList history(const Defaults& defaults);

// Appends now and the startup volume's free space to the history, at most once
// every 6 hours, keeping the last 60 samples. `freeBytes` none = nothing recorded.
void recordFreeSpace(Defaults& defaults, const Clock& clock, std::optional<std::int64_t> freeBytes);

// Cleanup suggestions for the tree of a finished scan, largest first. Reads the
// tree only. Stand-in until the suggestion rules are built: none.
QList<Suggestion> suggestions(const MapNode& root);

// The folders of the tree that grew since the previous scan of the target, and that
// scan's date. Stand-in until the growth snapshots are built: no earlier scan.
struct GrowthReport {
    std::optional<QDateTime> since;
    QList<Growth> growth;
};
GrowthReport growth(const MapNode& root, const QString& targetId);

} // namespace tavimo::DiskAdvisor
