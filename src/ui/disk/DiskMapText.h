#pragma once

#include "disk/ScanTarget.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

class MapNode;

// The disk map card's texts and which of its sections show, as functions of the
// scanner's published state.

QString diskMapTitle(bool geek);
QString scanTargetKindLabel(ScanTarget::Kind kind);
// "<size> free", or "" for a target without a capacity figure.
QString scanTargetFreeText(const ScanTarget& target);
QString scanTargetAccessibleName(const ScanTarget& target);
// `selected` is none while the chosen id is not among the targets.
QString scanButtonTitle(bool scanning, const ScanTarget* selected, bool hasRoot);
QString scanButtonTip(bool scanning);
QString scanButtonSymbol(bool scanning);
// "Scanned in <whole seconds, halves away from zero> s".
QString scannedInText(double seconds);
QString scanProgressText(std::int64_t files);
QString diskMapEmptyHint(bool geek);
QString unreadableFoldersText(int unreadableFolders, bool hasAccessPage);

// The row above the map: back to the parent ("Home" one level down), the shown
// folder's name, and the way back to the top from two levels down.
struct DiskMapBreadcrumb {
    bool shown = false;
    QString backTitle;
    QString currentName;
    bool showsHouse = false;
};
DiskMapBreadcrumb diskMapBreadcrumb(const MapNode* current, bool hasRoot);

// The hidden-space rows; none for a row that is left out.
std::optional<QString> notInMapValue(std::optional<std::int64_t> hiddenBytes);
std::optional<QString> downloadedValue(std::optional<std::int64_t> cloudLocalBytes, const MapNode* root);
QString purgeableValue(std::optional<std::int64_t> purgeableBytes);
// What the "Not in the map" row says it holds; the snapshots and purgeable space, and
// where to free them, only where the system keeps purgeable space.
QString notInMapTip(bool purgeableSpace);

// What the card's sections are drawn from.
struct DiskMapCardState {
    bool geek = false;
    bool scanning = false;
    bool hasRoot = false;
    bool hasCurrent = false;
    bool hasScanSeconds = false;
    int targetCount = 0;
    int unreadableFolders = 0;
    bool collectorEmpty = true;
    bool hasMessage = false;
    // At least one hidden-space figure has a row to show.
    bool hiddenRows = true;
};
struct DiskMapSections {
    bool scannedIn = false;
    bool targetList = false;
    bool progress = false;
    bool advice = false;
    bool map = false;
    bool hint = false;
    bool access = false;
    bool collector = false;
    bool hiddenSpace = false;
    bool message = false;
    bool operator==(const DiskMapSections&) const = default;
};
DiskMapSections diskMapSections(const DiskMapCardState& state);

} // namespace tavimo
