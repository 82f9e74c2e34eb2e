#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// "A, B, C and 2 more": the first three names, then a count of the rest.
QString joinedNames(const QStringList& names);

// " (boosted 42 s)" or " (boosted 3 min)", to be appended to a log sentence;
// empty without a start.
QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock = Clock::system());

} // namespace tavimo
