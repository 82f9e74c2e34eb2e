#pragma once

#include "disk/MapNode.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tavimo {

class DiskMapScanner;
struct KindTotal;
struct StorageSlice;
namespace DiskAdvisor {
struct Suggestion;
}

// The rules of the disk map's lists: the folder rows under the sunburst, the
// collector, the suggestions, growth and file kinds.

// The collector's entries by identity, for the covered test.
using CollectedSet = std::unordered_set<const MapNode*>;
CollectedSet collectedSet(const std::vector<MapNode::Ptr>& collected);
// The node itself or one of its ancestors is collected: one look-up per level.
bool isCovered(const MapNode& node, const CollectedSet& collected);
// Some nodes, every one covered; a suggestion without nodes is never collected.
bool isSuggestionCollected(const QList<MapNode::Ptr>& nodes, const CollectedSet& collected);
std::int64_t collectedBytes(const std::vector<MapNode::Ptr>& collected);
// The collector without the entries that are `node` itself.
std::vector<MapNode::Ptr> withoutEntry(const std::vector<MapNode::Ptr>& collected, const MapNode* node);

// One row of the folder list.
struct FolderRow {
    MapNode::Ptr node;
    // The colour slot of the node's ring-0 wedge; none for the folded node.
    std::optional<int> slot;
    bool covered = false;
    QString icon;
    // Only a folder with children opens.
    bool nameEnabled = false;
    QString nameTip;
    QString sizeText;
    // Quick Look, Show in Finder and the collect toggle; none on the folded node.
    bool hasButtons = false;
    QString toggleSymbol;
    QString toggleTip;
    bool toggleEnabled = false;
};
// The first 10 children of `current`, in order.
std::vector<FolderRow> folderRows(const MapNode* current, const CollectedSet& collected,
                                  const std::function<bool(const QString&)>& canRemove);

// "<n> item(s) · <size>".
QString collectorSummary(std::size_t count, std::int64_t bytes);
QString collectorMoveTitle(std::int64_t bytes);

// The suggestion's collect button: takes its own entries out when it was collected
// as drawn, else collects each node in turn.
void toggleSuggestion(DiskMapScanner& scanner, const QList<MapNode::Ptr>& nodes, bool wasCollected);
QString suggestionToggleSymbol(bool collected);
QString suggestionToggleTip(bool collected);

// File kinds: what the shares are taken of (at least 1) and one bar slice per kind.
std::int64_t kindsDenominator(const QList<KindTotal>& totals);
StorageSlice kindSlice(const KindTotal& total, std::int64_t denominator);

// The locale's abbreviated date without a time ("Jan 5, 2024" in en_US).
QString abbreviatedDate(QDate date, const QLocale& locale = QLocale());
QString growthTitle(const std::optional<QDateTime>& since, const QLocale& locale = QLocale());
QString growthDeltaText(std::int64_t delta);

} // namespace tavimo
