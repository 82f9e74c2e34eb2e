#pragma once

#include <QDateTime>
#include <QString>

namespace tavimo {

// A date relative to `now` in words, in the system relative-date style with full unit
// names: the largest whole unit that fits ("5 minutes ago", "1 day ago", "in 2 hours",
// "in 0 seconds" for now itself). English wording, as the rest of the app's texts.
QString relativeDateText(const QDateTime& date, const QDateTime& now);

} // namespace tavimo
