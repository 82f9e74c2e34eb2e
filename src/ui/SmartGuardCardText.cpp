/*
 * Chooses the wording, colour names and symbol names of the smart-guard card from the values
 * passed in, with nothing kept between calls.
 */
#include "ui/SmartGuardCardText.h"

#include "boost/SmartGuard.h"

#include <algorithm>

namespace tavimo::smart_guard_card {

QString summary(const std::vector<Runaway>& runaways, bool forecast, const QString& trendText) {
    // Calmed entries remain in the list but do not count as stuck: of three runaways with two
    // calmed, the line reads "1 app stuck". With all of them calmed it falls through to the
    // forecast or the trend.
    const auto stuck = std::count_if(runaways.begin(), runaways.end(), [](const Runaway& r) { return !r.calmed; });
    if (stuck == 1) return QStringLiteral("1 app stuck");
    if (stuck > 1) return QString::number(stuck) + QStringLiteral(" apps stuck");
    if (forecast) return QStringLiteral("Memory low");
    if (trendText.isEmpty()) return QStringLiteral("Watching…");
    return trendText;
}

QString protectionLine(bool protecting, const std::optional<QString>& musicAppName) {
    if (!protecting || !musicAppName) return {};
    return QStringLiteral("Protecting ") + SmartGuard::appName(*musicAppName);
}

QString forecastColour(bool urgent) { return urgent ? QStringLiteral("red") : QStringLiteral("orange"); }

QString rowIcon(const Runaway& runaway) {
    return runaway.calmed ? QStringLiteral("tortoise") : QStringLiteral("exclamationmark.triangle.fill");
}

QString rowTitle(const Runaway& runaway) {
    return runaway.name + (runaway.calmed ? QStringLiteral(" – calmed") : QStringLiteral(" looks stuck"));
}

} // namespace tavimo::smart_guard_card
