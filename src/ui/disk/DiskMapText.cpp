/*
 * Words the disk map card and decides which of its sections show, purely from the values passed
 * in. Nothing is stored between calls, so the functions can be called in any order and checked
 * without a scanner. A missing figure becomes an empty string, an empty optional or a dash,
 * depending on whether its row is to vanish or stay. DiskMapPresenter supplies the inputs and
 * hands the results to QML.
 */
#include "ui/disk/DiskMapText.h"

#include "disk/MapNode.h"
#include "platform/ByteCountFormatter.h"

#include <QLocale>
#include <cmath>

namespace tavimo {

QString diskMapTitle(bool geek) { return geek ? QStringLiteral("Disk map") : QStringLiteral("Find space"); }

QString scanTargetKindLabel(ScanTarget::Kind kind) {
    // There is no default case, so a compiler can warn when a new kind lacks a label. The return
    // after the switch covers values outside the enum.
    switch (kind) {
    case ScanTarget::Kind::main: return QStringLiteral("Startup disk");
    case ScanTarget::Kind::drive: return QStringLiteral("Internal");
    case ScanTarget::Kind::external: return QStringLiteral("External");
    case ScanTarget::Kind::network: return QStringLiteral("Network");
    case ScanTarget::Kind::image: return QStringLiteral("Disk image");
    case ScanTarget::Kind::cloud: return QStringLiteral("Cloud");
    }
    return {};
}

QString scanTargetFreeText(const ScanTarget& target) {
    // A total below 1 counts as no capacity figure, so such a target shows no text instead of a
    // misleading zero.
    return target.totalBytes >= 1 ? byteCountText(target.freeBytes) + QStringLiteral(" free") : QString();
}

QString scanTargetAccessibleName(const ScanTarget& target) {
    return target.name + QStringLiteral(", ") + scanTargetKindLabel(target.kind) + QStringLiteral(", ") +
           scanTargetFreeText(target);
}

QString scanButtonTitle(bool scanning, const ScanTarget* selected, bool hasRoot) {
    // A running scan comes first, because the button then stops it whatever is selected. After
    // that a missing selection wins over hasRoot, so there is no "Rescan " without a name behind
    // it.
    if (scanning) return QStringLiteral("Stop scanning");
    if (!selected) return QStringLiteral("Scan");
    return (hasRoot ? QStringLiteral("Rescan ") : QStringLiteral("Scan ")) + selected->name;
}

QString scanButtonTip(bool scanning) {
    return scanning ? QStringLiteral("Stop scanning")
                    : QStringLiteral("Reads only names and sizes – no file contents. Nothing leaves this Mac. Cloud "
                                     "drives aren't downloaded.");
}

QString scanButtonSymbol(bool scanning) { return scanning ? QStringLiteral("stop.fill") : QStringLiteral("viewfinder"); }

QString scannedInText(double seconds) {
    // llround gives an integer, so no decimals are printed: 12.5 becomes "Scanned in 13 s" and 0.4
    // becomes "Scanned in 0 s".
    return QStringLiteral("Scanned in ") + QString::number(std::llround(seconds)) + QStringLiteral(" s");
}

QString scanProgressText(std::int64_t files) {
    // The default locale groups the digits, so 12345 reads "12,345" in US English.
    return QStringLiteral("Scanning… ") + QLocale().toString(qlonglong(files)) + QStringLiteral(" files");
}

QString diskMapEmptyHint(bool geek) {
    return geek ? QStringLiteral("Scan to map what's using space. Click a ring to open it, the middle to go back.")
                : QStringLiteral("Scan to find space you can get back.");
}

QString unreadableFoldersText(int n, bool hasAccessPage) {
    const QString folders = QString::number(n) + QStringLiteral(" folder") + (n == 1 ? QString() : QStringLiteral("s"));
    if (hasAccessPage) return folders + QStringLiteral(" need Full Disk Access.");
    // Without a page that opens folders to the app, what keeps them shut is their owner's rights.
    return folders + QStringLiteral(" can't be read by your user account.");
}

// Take a root A with a folder B, and C inside B. At A there is no parent, so nothing shows. At B
// the way back reads "Home" and there is no house, since it would lead to the same place. At C the
// way back carries B's name, and the house shows if there is a root.
DiskMapBreadcrumb diskMapBreadcrumb(const MapNode* current, bool hasRoot) {
    DiskMapBreadcrumb b;
    // Locking keeps the parent alive while its name is read below. A null current ends in the same
    // hidden breadcrumb as the root does.
    const MapNode::Ptr parent = current ? current->parent.lock() : nullptr;
    if (!parent) return b;
    const bool parentHasParent = !parent->parent.expired();
    b.shown = true;
    b.backTitle = parentHasParent ? parent->name : QStringLiteral("Home");
    b.currentName = current->name;
    b.showsHouse = parentHasParent && hasRoot;
    return b;
}

std::optional<QString> notInMapValue(std::optional<std::int64_t> hiddenBytes) {
    // 99,999,999 bytes leave the row out and 100,000,000 show it. A negative figure falls under
    // the same test.
    if (!hiddenBytes || *hiddenBytes < 100'000'000) return std::nullopt;
    return byteCountText(*hiddenBytes);
}

std::optional<QString> downloadedValue(std::optional<std::int64_t> cloudLocalBytes, const MapNode* root) {
    // Both figures are needed for the "x of y" text. Zero cloud bytes still give a row, as only a
    // missing value leaves it out.
    if (!cloudLocalBytes || !root) return std::nullopt;
    return byteCountText(*cloudLocalBytes) + QStringLiteral(" of ") + byteCountText(root->size);
}

QString purgeableValue(std::optional<std::int64_t> purgeableBytes) {
    // An unknown figure gets a dash because this row's presence is decided elsewhere, by whether
    // the system keeps purgeable space.
    return purgeableBytes ? byteCountText(*purgeableBytes) : QStringLiteral("–");
}

QString notInMapTip(bool purgeableSpace) {
    return purgeableSpace ? QStringLiteral("Used space the scan can't see: snapshots, purgeable space, macOS system data and "
                                           "folders without access. Free snapshots and purgeable space under macOS system "
                                           "below.")
                          : QStringLiteral("Used space the scan can't see: folders without access, deleted files a program "
                                           "still holds open, and the file system's own records.");
}

// On a first start without a tree, message or scan, the hint shows. While a scan runs, progress
// replaces the scan time, advice, hint and access note, but a map that has a current node stays in
// geek mode.
DiskMapSections diskMapSections(const DiskMapCardState& s) {
    DiskMapSections out;
    out.scannedIn = s.hasScanSeconds && s.hasRoot && !s.scanning;
    // With a single target there is nothing to choose.
    out.targetList = s.geek && s.targetCount >= 2;
    out.progress = s.scanning;
    out.advice = s.hasRoot && !s.scanning;
    out.map = s.geek && s.hasCurrent;
    // Reads out.map, so it must come after that line. The map wins over the hint even if there is
    // a current node but no root.
    out.hint = !out.map && !s.scanning && !s.hasRoot;
    out.access = s.unreadableFolders >= 1 && !s.scanning;
    out.collector = !s.collectorEmpty;
    out.hiddenSpace = s.geek && s.hiddenRows;
    out.message = s.hasMessage;
    return out;
}

} // namespace tavimo
