#pragma once

#include <QStringView>
#include <concepts>
#include <limits>
#include <optional>

namespace tavimo {

// A decimal integer as command-line tools print it: an optional leading "+" or "-",
// then ASCII digits only. Any other character, or a value outside `T`, gives none
// ("-5" is no unsigned count; "-0" is 0).
template <std::integral T>
std::optional<T> parseDecimal(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate the magnitude unsigned, then check it against the type's range.
    unsigned long long magnitude = 0;
    constexpr unsigned long long most = std::numeric_limits<unsigned long long>::max();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const unsigned digit = c - u'0';
        if (magnitude > (most - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude == 0) return T(0);
        if constexpr (std::is_unsigned_v<T>) {
            return std::nullopt;
        } else {
            // The lowest value's magnitude is one more than the highest value.
            if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1) return std::nullopt;
            return static_cast<T>(-static_cast<long long>(magnitude - 1) - 1);
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(magnitude);
}

} // namespace tavimo
