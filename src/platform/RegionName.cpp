#include "platform/RegionName.h"

#include <unicode/uloc.h>

#include <algorithm>

namespace tavimo {

namespace {

// Region codes are two letters or three digits; anything else is no code to hand to ICU.
bool looksLikeRegionCode(const QString& code) {
    const auto all = [&](char low, char high) {
        return std::all_of(code.begin(), code.end(), [&](QChar c) {
            const char16_t u = c.toUpper().unicode();
            return u >= low && u <= high;
        });
    };
    return (code.size() == 2 && all('A', 'Z')) || (code.size() == 3 && all('0', '9'));
}

} // namespace

QString regionName(const QString& code, const QLocale& locale) {
    if (!looksLikeRegionCode(code)) return code;
    // The C locale has no names of its own; its texts are English.
    const QByteArray display = locale.language() == QLocale::C ? QByteArray("en") : locale.name().toLatin1();
    const QByteArray region = "_" + code.toLatin1();
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(region.constData(), display.constData(), name, 128, &status);
    // ICU falls back to the code itself, flagged as a default, when no locale names the region.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) return code;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

} // namespace tavimo
