#include "platform/CFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace tavimo {

namespace {

// The C locale, for this thread only while a text is made: the application object
// switches the process to the user's locale, whose decimal point may be a comma.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (c) previous_ = ::uselocale(c);
    }
    ~CLocaleScope() {
        if (previous_) ::uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = locale_t(nullptr);
};

} // namespace

QString cFormat(const char* format, ...) {
    const CLocaleScope scope;
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    QString text;
    if (n < 0) {
        text = QString();
    } else if (std::size_t(n) < sizeof small) {
        text = QString::fromUtf8(small, n);
    } else {
        QByteArray large(n, Qt::Uninitialized);
        std::vsnprintf(large.data(), std::size_t(n) + 1, format, again);
        text = QString::fromUtf8(large);
    }
    va_end(again);
    return text;
}

} // namespace tavimo
