/*
 * Lets QML call the chart rules: loosely typed arguments are turned into C++ types here, free
 * functions of the namespace do the work, and their results are packed back into types QML can
 * read. No state is kept between calls.
 */
#include "ui/disk/ChartKit.h"

#include "disk/StorageSlice.h"
#include "platform/ByteCountFormatter.h"
#include "ui/disk/ChartPalette.h"

namespace tavimo {

namespace {

// Text that is not a number clears `ok` and also gives no slot, while a real 0 stays slot 0.
std::optional<int> optionalSlot(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const int slot = value.toInt(&ok);
    return ok ? std::optional(slot) : std::nullopt;
}

// An entry of another type becomes a default slice instead of being dropped, so positions still
// match the incoming list.
QList<StorageSlice> slicesOf(const QVariantList& list) {
    QList<StorageSlice> slices;
    for (const QVariant& v : list) slices << v.value<StorageSlice>();
    return slices;
}

} // namespace

QColor ChartKit::paletteColor(bool dark, int slot) { return chartPaletteColor(dark, slot); }

QColor ChartKit::storageSlotColor(const QVariant& slot, bool dark) {
    // The namespace is spelled out because the member of the same name hides the free function.
    return tavimo::storageSlotColor(optionalSlot(slot)).resolve(dark);
}

QColor ChartKit::mapSlotColor(const QVariant& slot, bool dark) {
    return tavimo::mapSlotColor(optionalSlot(slot)).resolve(dark);
}

QVariantMap ChartKit::barLayout(const QVariantList& slices, qint64 total, double fallbackFraction, double width) {
    const StorageBarLayout layout = storageBarLayout(slicesOf(slices), total, fallbackFraction, width);
    QVariantList widths;
    for (const double w : layout.sliceWidths) widths << w;
    return {{QStringLiteral("fallback"), layout.fallbackWidth ? QVariant(*layout.fallbackWidth) : QVariant()},
            {QStringLiteral("widths"), widths}};
}

QString ChartKit::sliceTip(const QVariant& slice) { return storageSliceTip(slice.value<StorageSlice>()); }

QString ChartKit::bytesText(qint64 bytes) { return byteCountText(bytes); }

QString ChartKit::freeName() { return storageLegendFreeName(); }

QString ChartKit::freeTip() { return storageLegendFreeTip(); }

} // namespace tavimo
