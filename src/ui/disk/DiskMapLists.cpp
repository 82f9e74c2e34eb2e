/*
 * Works out what the disk map's lists show, as plain values and finished texts. The collector is
 * turned into a set of node addresses, and a node counts as covered when it or a node above it is
 * in that set. Apart from the suggestion toggle, which changes the scanner's collector, the
 * functions only compute results from their arguments.
 */
#include "ui/disk/DiskMapLists.h"

#include "disk/DiskMapScanner.h"
#include "disk/KindTotal.h"
#include "disk/StorageSlice.h"
#include "platform/ByteCountFormatter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tavimo {

// The set holds plain addresses and does not keep the nodes alive. It is a snapshot: build a new
// one after the collector changes.
CollectedSet collectedSet(const std::vector<MapNode::Ptr>& collected) {
    CollectedSet set;
    set.reserve(collected.size());
    for (const MapNode::Ptr& n : collected) set.insert(n.get());
    return set;
}

bool isCovered(const MapNode& node, const CollectedSet& collected) {
    if (collected.empty()) return false;
    if (collected.contains(&node)) return true;
    // Parent links are weak, so each step locks one; `p` keeps that ancestor alive while its own
    // link is read. The walk ends at the root or at a parent that is already gone.
    for (MapNode::Ptr p = node.parent.lock(); p; p = p->parent.lock())
        if (collected.contains(p.get())) return true;
    return false;
}

bool isSuggestionCollected(const QList<MapNode::Ptr>& nodes, const CollectedSet& collected) {
    // all_of is true for an empty list, hence the separate test. A null node makes the whole
    // suggestion count as not collected.
    return !nodes.isEmpty() &&
           std::all_of(nodes.begin(), nodes.end(), [&](const MapNode::Ptr& n) { return n && isCovered(*n, collected); });
}

std::int64_t collectedBytes(const std::vector<MapNode::Ptr>& collected) {
    std::int64_t sum = 0;
    for (const MapNode::Ptr& n : collected) sum += n->size;
    return sum;
}

// Compares addresses, not paths: an entry for a parent folder stays when one of its children is
// passed.
std::vector<MapNode::Ptr> withoutEntry(const std::vector<MapNode::Ptr>& collected, const MapNode* node) {
    std::vector<MapNode::Ptr> kept;
    kept.reserve(collected.size());
    for (const MapNode::Ptr& n : collected)
        if (n.get() != node) kept.push_back(n);
    return kept;
}

std::vector<FolderRow> folderRows(const MapNode* current, const CollectedSet& collected,
                                  const std::function<bool(const QString&)>& canRemove) {
    std::vector<FolderRow> rows;
    if (!current) return rows;
    const std::size_t count = std::min<std::size_t>(current->children.size(), 10);
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const MapNode::Ptr& node = current->children[i];
        FolderRow row;
        row.node = node;
        const bool folded = node->isSmallerItems();
        // The slot is the child's position, so rows 6 to 9 go past the palette and mapSlotColor
        // starts it over: position 7 takes colour 1.
        row.slot = folded ? std::nullopt : std::optional(int(i));
        row.covered = isCovered(*node, collected);
        row.icon = folded ? QStringLiteral("ellipsis.circle")
                          : node->isFolder ? QStringLiteral("folder") : QStringLiteral("doc");
        row.nameEnabled = node->isFolder && !node->children.empty();
        row.nameTip = row.nameEnabled ? QStringLiteral("Open this folder in the map") : node->name;
        row.sizeText = byteCountText(node->size);
        row.hasButtons = !folded;
        row.toggleSymbol = row.covered ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle");
        row.toggleTip = row.covered ? QStringLiteral("Take out of the collector")
                                    : QStringLiteral("Add to the collector to remove later");
        // A covered row keeps its button whatever canRemove says. Otherwise the node needs a url,
        // which is tested first because canRemove is asked about that path.
        row.toggleEnabled = row.covered || (node->url && canRemove(*node->url));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString collectorSummary(std::size_t count, std::int64_t bytes) {
    return QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" · ") + byteCountText(bytes);
}

QString collectorMoveTitle(std::int64_t bytes) {
    return QStringLiteral("Move ") + byteCountText(bytes) + QStringLiteral(" to Trash");
}

// The direction is fixed by `wasCollected` for all nodes, not decided node by node. The collector
// is read again on each pass, because the pass before may have replaced it.
void toggleSuggestion(DiskMapScanner& scanner, const QList<MapNode::Ptr>& nodes, bool wasCollected) {
    for (const MapNode::Ptr& node : nodes) {
        if (wasCollected)
            scanner.setCollected(withoutEntry(scanner.collected(), node.get()));
        else
            scanner.collect(node);
    }
}

QString suggestionToggleSymbol(bool collected) {
    return collected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle");
}

QString suggestionToggleTip(bool collected) {
    return collected ? QStringLiteral("Take out of the collector") : QStringLiteral("Add to the collector to review");
}

std::int64_t kindsDenominator(const QList<KindTotal>& totals) {
    std::int64_t sum = 0;
    for (const KindTotal& k : totals) sum += k.bytes;
    // The floor of 1 keeps kindSlice from dividing by zero when there are no kinds or all are
    // empty.
    return sum >= 2 ? sum : 1;
}

// 30 of 120 bytes gives "25% of what was scanned". Each share is rounded alone, so the shown
// numbers need not add up to 100: three equal kinds show 33 each.
StorageSlice kindSlice(const KindTotal& total, std::int64_t denominator) {
    const double share = double(total.bytes) / double(denominator) * 100.0;
    StorageSlice slice;
    slice.id = QStringLiteral("kind") + QString::number(total.id);
    slice.name = total.name;
    slice.bytes = total.bytes;
    // Ids from 6 up leave the slot as a new StorageSlice has it.
    if (total.id < 6) slice.colorSlot = total.id;
    slice.help = QString::number(std::lround(share)) + QStringLiteral("% of what was scanned");
    return slice;
}

QString abbreviatedDate(QDate date, const QLocale& locale) {
    // The locale's long date with the weekday left out and the month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Matches the weekday at the start or the end of the format together with its separators, so
    // no stray comma is left. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and the replacement
    // below makes it "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral(R"(^\s*dddd[\s,.]*|[\s,]*dddd\s*$)"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format);
}

QString growthTitle(const std::optional<QDateTime>& since, const QLocale& locale) {
    if (!since) return QStringLiteral("Grew since the last scan");
    // Converted to local time before the date is taken, since a moment late in the UTC evening can
    // already be the next day here.
    return QStringLiteral("Grew since ") + abbreviatedDate(since->toLocalTime().date(), locale);
}

QString growthDeltaText(std::int64_t delta) { return u'+' + byteCountText(delta); }

} // namespace tavimo
