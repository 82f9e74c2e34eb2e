#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

struct StorageSlice;

// The six chart colours, one set for the light and one for the dark appearance,
// shared by the disk and network views. A colour is looked up each time it is drawn,
// so a view that binds it to the appearance follows a switch without being rebuilt.

// Opaque sRGB from six hex digits (an optional leading "+"); any text that is not
// a base-16 number of at most 32 bits gives black, and only the last six digits count.
QColor colorFromHex(const QString& text);
// The palette entry of `slot` (0 to 5) for the dark or the light appearance.
QColor chartPaletteColor(bool dark, int slot);

// A colour that follows the appearance: a palette slot, or one of two fixed grays.
struct SlotColor {
    enum class Kind { palette, systemGray, standardGrayHalf };
    Kind kind = Kind::systemGray;
    int slot = 0;

    QColor resolve(bool dark) const;
    bool operator==(const SlotColor&) const = default;
};
// Storage slices: slots 0 to 5 in the palette, anything else the system gray.
SlotColor storageSlotColor(std::optional<int> slot);
// The disk map: no slot is the standard gray at half opacity, slots past 5 repeat
// the palette, negative slots are the system gray.
SlotColor mapSlotColor(std::optional<int> slot);

// The storage bar across `width` points: either the fallback fill's width, or one
// width per slice (each at least 2 points, proportional to `total`, the 2-point gaps
// kept out of the usable width).
struct StorageBarLayout {
    std::optional<double> fallbackWidth;
    std::vector<double> sliceWidths;
};
StorageBarLayout storageBarLayout(const QList<StorageSlice>& slices, std::int64_t total, double fallbackFraction,
                                  double width);
// A slice's tooltip on the bar: name, size and its help sentence.
QString storageSliceTip(const StorageSlice& slice);

// The legend's last entry.
QString storageLegendFreeName();
QString storageLegendFreeTip();

} // namespace tavimo
