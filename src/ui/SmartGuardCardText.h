#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace tavimo {
struct Runaway;
}

namespace tavimo::smart_guard_card {

// The header's one line: stuck apps first, then a forecast, then the memory trend.
QString summary(const std::vector<Runaway>& runaways, bool forecast, const QString& trendText);

// "Protecting …" while performance mode protects a running music app; empty otherwise.
QString protectionLine(bool protecting, const std::optional<QString>& musicAppName);

// The forecast title's colour name: red when urgent, else orange.
QString forecastColour(bool urgent);

// The label of a runaway's row: its symbol and text.
QString rowIcon(const Runaway& runaway);
QString rowTitle(const Runaway& runaway);

} // namespace tavimo::smart_guard_card
