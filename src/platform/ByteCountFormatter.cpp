/*
 * Writes a byte count as text, dividing by 1000 until the rounded value fits its unit.
 */
#include "platform/ByteCountFormatter.h"

#include <array>
#include <cmath>

namespace tavimo {

QString byteCountText(std::int64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude as a double: INT64_MIN has no positive counterpart as an integer.
    const double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000)
        return sign + QString::number(std::int64_t(magnitude)) + (magnitude == 1 ? u" byte"_qs : u" bytes"_qs);

    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = magnitude / 1000;
    std::size_t i = 0;
    for (;;) {
        // With two decimals the scale is 100: 1,234,567,890 bytes reach GB as 1.23456789, round to
        // 123 hundredths and give 1.23.
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes round to 1000 KB, which the next unit writes as 1 MB.
        if (rounded >= 1000 && i + 1 < units.size()) {
            value /= 1000;
            ++i;
            continue;
        }
        QString number = QString::number(rounded, 'f', units[i].decimals);
        // Zeros are dropped only after a decimal point: "1.20" becomes "1.2" and "2.00" becomes
        // "2", but the zeros of "300" belong to the number.
        if (number.contains(u'.')) {
            while (number.endsWith(u'0')) number.chop(1);
            if (number.endsWith(u'.')) number.chop(1);
        }
        return sign + number + u' ' + QLatin1String(units[i].name);
    }
}

} // namespace tavimo
