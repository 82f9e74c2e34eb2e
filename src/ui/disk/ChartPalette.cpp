/*
 * Decides the colours, widths and texts of the charts. A slot number is first sorted into a
 * palette entry or one of two grays without regard to appearance; only resolve() brings in light
 * or dark and yields a real colour. Bar widths are computed separately, from byte counts and the
 * room available.
 */
#include "ui/disk/ChartPalette.h"

#include "disk/StorageSlice.h"
#include "platform/ByteCountFormatter.h"

#include <algorithm>
#include <array>

namespace tavimo {

namespace {

// Both tables are indexed by the same slot. Their length of six is repeated as plain numbers in
// the clamp to 5, the test for slots above 5 and the remainder by 6, so a change of size must
// reach those too.
constexpr std::array<const char*, 6> kLight = {"2a78d6", "eb6834", "1baf7a", "eda100", "e87ba4", "008300"};
constexpr std::array<const char*, 6> kDark = {"3987e5", "d95926", "199e70", "c98500", "d55181", "008300"};

// The system gray of both appearances, and the framework's plain gray.
const QColor kSystemGray(142, 142, 147);
const QColor kStandardGray(128, 128, 128);

} // namespace

// Short text is not expanded: "fff" is the number 0x000fff, so red 0, green 15, blue 255. With
// eight digits the top byte is read and then ignored.
QColor colorFromHex(const QString& text) {
    QStringView digits(text);
    if (digits.startsWith(u'+')) digits = digits.mid(1);
    std::uint64_t value = 0;
    bool valid = !digits.isEmpty();
    for (const QChar c : digits) {
        const int d = c >= u'0' && c <= u'9'   ? c.unicode() - u'0'
                      : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                               : -1;
        if (d < 0) {
            valid = false;
            break;
        }
        value = value * 16 + std::uint64_t(d);
        // Checked after each digit, so the value never exceeds 32 bits before the next
        // multiplication and the 64-bit sum cannot overflow, however long the text is.
        if (value > 0xffffffffu) {
            valid = false;
            break;
        }
    }
    if (!valid) value = 0;
    QColor color = QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    color.setAlphaF(1.0);
    return color;
}

QColor chartPaletteColor(bool dark, int slot) {
    const auto& table = dark ? kDark : kLight;
    // The clamp keeps the index inside the table: -1 reads entry 0 and 9 reads entry 5.
    return colorFromHex(QString::fromLatin1(table[std::size_t(std::clamp(slot, 0, 5))]));
}

QColor SlotColor::resolve(bool dark) const {
    switch (kind) {
    case Kind::palette:
        return chartPaletteColor(dark, slot);
    case Kind::standardGrayHalf: {
        QColor gray = kStandardGray;
        gray.setAlphaF(0.5);
        return gray;
    }
    case Kind::systemGray:
        break;
    }
    return kSystemGray;
}

SlotColor storageSlotColor(std::optional<int> slot) {
    if (!slot || *slot < 0 || *slot > 5) return {SlotColor::Kind::systemGray, 0};
    return {SlotColor::Kind::palette, *slot};
}

SlotColor mapSlotColor(std::optional<int> slot) {
    if (!slot) return {SlotColor::Kind::standardGrayHalf, 0};
    // Slot 8 gives 2, the third palette colour.
    const int rest = *slot % 6;  // truncating: a negative slot keeps its sign
    if (rest < 0) return {SlotColor::Kind::systemGray, 0};
    return {SlotColor::Kind::palette, rest};
}

StorageBarLayout storageBarLayout(const QList<StorageSlice>& slices, std::int64_t total, double fallbackFraction,
                                  double width) {
    StorageBarLayout layout;
    // Also keeps a zero total away from the division below.
    if (slices.isEmpty() || total < 1) {
        layout.fallbackWidth = std::clamp(fallbackFraction, 0.0, 1.0) * width;
        return layout;
    }
    // One 2-point gap is taken off per slice. Three slices across 300 points leave 294, so a slice
    // with half of the total gets 147. The lower bound of 0 covers a bar narrower than its gaps;
    // each slice then gets the 2-point minimum.
    const double usable = std::max(0.0, width - 2.0 * double(slices.size()));
    layout.sliceWidths.reserve(std::size_t(slices.size()));
    for (const StorageSlice& s : slices)
        layout.sliceWidths.push_back(std::max(2.0, double(s.bytes) / double(total) * usable));
    return layout;
}

QString storageSliceTip(const StorageSlice& slice) {
    return slice.name + QStringLiteral(": ") + byteCountText(slice.bytes) + QStringLiteral(" – ") + slice.help;
}

QString storageLegendFreeName() { return QStringLiteral("Free"); }

QString storageLegendFreeTip() { return QStringLiteral("Free space. macOS can clear a little more on its own."); }

} // namespace tavimo
