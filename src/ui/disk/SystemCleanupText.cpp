/*
 * Turns sizes, flags and item lists into button titles, enabled states and confirmation lines,
 * keeping nothing between calls. Each button has a title function and an enabled function that
 * take the same busy flag, so pass both the same value or the label and the button disagree. Sizes
 * go through byteCountText, so they read alike.
 */
#include "ui/disk/SystemCleanupText.h"

#include "disk/SystemCleanupItem.h"
#include "platform/ByteCountFormatter.h"

namespace tavimo {

QString systemItemSizeText(std::int64_t size) {
    // Zero and negative sizes both give the fallback text.
    return size >= 1 ? byteCountText(size) : QStringLiteral("size not shown");
}

QString systemCleanButtonTitle(bool cleaning, std::int64_t selectedBytes) {
    if (cleaning) return QStringLiteral("Cleaning…");
    return QStringLiteral("Clean ") + byteCountText(selectedBytes) + QStringLiteral(" of system files");
}

bool systemCleanButtonEnabled(bool hasSelection, bool cleaning, bool scanning) {
    return hasSelection && !cleaning && !scanning;
}

QString freePurgeableTitle(bool freeing) {
    return freeing ? QStringLiteral("Freeing…") : QStringLiteral("Free it now");
}

bool freePurgeableEnabled(bool freeing, std::int64_t purgeableBytes) {
    return !freeing && purgeableBytes >= 100'000'000;
}

QStringList systemConfirmationLines(const QList<SystemCleanupItem>& items) {
    QStringList lines;
    for (const SystemCleanupItem& item : items) {
        // A ticked item with neither files nor snapshots gets no line, so the result can be empty
        // while something is ticked.
        if (!item.selected || (item.files.isEmpty() && item.snapshots.isEmpty())) continue;
        QString line = QStringLiteral("• ") + item.name + QStringLiteral(": ");
        if (!item.files.isEmpty())
            line += QString::number(item.files.size()) +
                    (item.files.size() == 1 ? QStringLiteral(" item, ") : QStringLiteral(" items, ")) + byteCountText(item.size) +
                    QStringLiteral(", moved to the Trash");
        else
            line += QStringLiteral("deleted – snapshots can't go to the Trash");
        lines << line;
    }
    return lines;
}

// mid copes with fewer than 500 entries and then returns them all, in order.
QStringList systemRevealPaths(const QStringList& files) { return files.mid(0, 500); }

bool systemScanOnAppear(bool itemsEmpty, bool scanning) { return itemsEmpty && !scanning; }

bool showNothingToClean(bool itemsEmpty, bool scanning) { return itemsEmpty && !scanning; }

} // namespace tavimo
