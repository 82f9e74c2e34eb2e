#pragma once

#include "platform/Clock.h"
#include "sampling/JoinedNames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// " (boosted 42 s)" or " (boosted 3 min)", to be appended to a log sentence;
// empty without a start.
QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock = Clock::system());

} // namespace tavimo
