#include "app/ActivityText.h"

#include <cmath>

namespace tavimo {

QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock) {
    if (!since) return {};
    const double seconds = clock.secondsSince(*since);
    if (seconds < 60)
        return QStringLiteral(" (boosted ") + QString::number(static_cast<long long>(std::trunc(seconds))) +
               QStringLiteral(" s)");
    return QStringLiteral(" (boosted ") + QString::number(std::lround(seconds / 60.0)) + QStringLiteral(" min)");
}

} // namespace tavimo
