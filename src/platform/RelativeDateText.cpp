#include "platform/RelativeDateText.h"

#include <cstdint>

namespace tavimo {

namespace {

// Whole calendar months from `from` to `to` (to ≥ from), counted as the calendar does:
// a month is complete once the same day and time of the next month is reached.
std::int64_t wholeMonths(const QDateTime& from, const QDateTime& to) {
    std::int64_t months = (to.date().year() - from.date().year()) * 12 + (to.date().month() - from.date().month());
    while (months > 0 && from.addMonths(int(months)) > to) --months;
    return months;
}

} // namespace

QString relativeDateText(const QDateTime& date, const QDateTime& now) {
    const bool past = date < now;
    const QDateTime& from = past ? date : now;
    const QDateTime& to = past ? now : date;
    const std::int64_t seconds = from.secsTo(to);
    const std::int64_t months = wholeMonths(from.toUTC(), to.toUTC());

    std::int64_t amount = 0;
    const char* unit = "second";
    if (months >= 12) {
        amount = months / 12;
        unit = "year";
    } else if (months >= 1) {
        amount = months;
        unit = "month";
    } else if (seconds >= 7 * 86400) {
        amount = seconds / (7 * 86400);
        unit = "week";
    } else if (seconds >= 86400) {
        amount = seconds / 86400;
        unit = "day";
    } else if (seconds >= 3600) {
        amount = seconds / 3600;
        unit = "hour";
    } else if (seconds >= 60) {
        amount = seconds / 60;
        unit = "minute";
    } else {
        amount = seconds;
    }
    QString words = QString::number(amount) + u' ' + QLatin1String(unit);
    if (amount != 1) words += u's';
    return past ? words + QStringLiteral(" ago") : QStringLiteral("in ") + words;
}

} // namespace tavimo
