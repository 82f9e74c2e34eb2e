#pragma once

#include "platform/Clock.h"
#include "sampling/JoinedNames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace tavimo {

// " (boosted 42 s)" or " (boosted 3 min)", to be appended to a log sentence;
// empty without a start.
QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock = Clock::system());

// Each name once, in the user's alphabetical order ignoring case; only the entries
// whose process id `keep` accepts (all when it is empty).
QStringList sortedNames(const std::map<std::int32_t, QString>& byPID,
                        const std::function<bool(std::int32_t)>& keep = {});

} // namespace tavimo
