/*
 * Makes two pieces of wording for log sentences and status lines: how long a boost lasted, and a
 * sorted list of app names.
 */
#include "app/ActivityText.h"

#include <QCollator>
#include <algorithm>
#include <cmath>

namespace tavimo {

QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock) {
    if (!since) return {};
    const double seconds = clock.secondsSince(*since);
    if (seconds < 60)
        return QStringLiteral(" (boosted ") + QString::number(static_cast<long long>(std::trunc(seconds))) +
               QStringLiteral(" s)");
    // Minutes are rounded, so 89 s reads 1 min and 90 s reads 2 min, while the seconds above are
    // cut off: 59.9 s reads 59 s.
    return QStringLiteral(" (boosted ") + QString::number(std::lround(seconds / 60.0)) + QStringLiteral(" min)");
}

QStringList sortedNames(const std::map<std::int32_t, QString>& byPID, const std::function<bool(std::int32_t)>& keep) {
    QStringList names;
    for (const auto& [pid, name] : byPID)
        if ((!keep || keep(pid)) && !names.contains(name)) names << name;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

} // namespace tavimo
