#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tavimo {

struct SystemCleanupItem;

// The system cleanup card's texts and rules, as functions of the cleaner's state.

// An item's size, or "size not shown" when it was not measured.
QString systemItemSizeText(std::int64_t size);
QString systemCleanButtonTitle(bool cleaning, std::int64_t selectedBytes);
bool systemCleanButtonEnabled(bool hasSelection, bool cleaning, bool scanning);
QString freePurgeableTitle(bool freeing);
// Disabled while freeing and below 100,000,000 bytes.
bool freePurgeableEnabled(bool freeing, std::int64_t purgeableBytes);
// One line per ticked item with files or snapshots, in the items' order.
QStringList systemConfirmationLines(const QList<SystemCleanupItem>& items);
// What Show in Finder passes of an item's files: the first 500.
QStringList systemRevealPaths(const QStringList& files);
// The card scans as it appears only when it has nothing yet and no scan runs.
bool systemScanOnAppear(bool itemsEmpty, bool scanning);
bool showNothingToClean(bool itemsEmpty, bool scanning);

} // namespace tavimo
