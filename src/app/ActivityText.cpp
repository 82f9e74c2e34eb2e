#include "app/ActivityText.h"

#include <cmath>

namespace tavimo {

QString joinedNames(const QStringList& names) {
    QString text = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral(" and ") + QString::number(names.size() - 3) + QStringLiteral(" more");
    return text;
}

QString boostedForText(const std::optional<QDateTime>& since, const Clock& clock) {
    if (!since) return {};
    const double seconds = clock.secondsSince(*since);
    if (seconds < 60)
        return QStringLiteral(" (boosted ") + QString::number(static_cast<long long>(std::trunc(seconds))) +
               QStringLiteral(" s)");
    return QStringLiteral(" (boosted ") + QString::number(std::lround(seconds / 60.0)) + QStringLiteral(" min)");
}

} // namespace tavimo
