#pragma once

#include <QString>

class QLocale;

namespace tavimo {

// An hour of the day as the user's locale writes it on a 12-hour clock with its
// before- or after-noon marker ("9 PM", "12 AM"); an hour outside 0 to 23 reads
// as the number followed by ":00".
QString hourText(int hour, const QLocale& locale);

} // namespace tavimo
