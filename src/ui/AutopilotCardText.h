#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tavimo {

struct AutopilotStats;
struct RestartSummary;

// The Autopilot card's text rules.
namespace autopilot_card {

// What the status word and dot are chosen from.
struct State {
    bool heatGuardActive = false;
    bool awayMode = false;
    bool aiActive = false;
    bool autoBoosting = false;  // Autopilot has an app boosted
    bool autoBoostEnabled = false;
    bool autoBoostPaused = false;
};

QString statusText(const State& s);
// "orange", "accentOrange", "green" or "faintSecondary" (the secondary colour at half opacity).
QString statusColour(const State& s);
QString idleLine(bool autoBoostEnabled, bool autoBoostPaused);
// "Today: 3 boosts · 12 min boosted · …"; empty on a day with neither boosts nor cool-downs.
QString todayLine(const AutopilotStats& stats, double boostedSeconds);
// Boosted time: "59 s", "12 min", "2 h 5 min" (truncated, never rounded).
QString timeText(double seconds);
// "Calms at startup: A, B, C and 2 more" (Simple keeps three names); empty without names.
QString calmsLine(const QStringList& names, bool geek);

// The state row of the "Every restart" section.
struct RestartRow {
    enum class Kind { none, watching, ready, learns };
    Kind kind = Kind::none;
    QString icon;
    QString text;        // styled text: the bold parts in <b>
    QString tail;        // after a ready time: the gain, or the first restart
    QString tailColour;  // "green" or "secondary"
    bool chart = false;  // the chart and its caption follow
    QString caption;
};
RestartRow restartRow(const RestartSummary& summary, bool geek);
bool restartSectionShown(const RestartSummary& summary);

// The restart chart's points in a w × h box: the largest value (at least 1) 2 points
// below the top, 0 one point above the bottom, left to right by restart.
QVector<QPointF> chartPoints(const QVector<double>& values, double w, double h);

} // namespace autopilot_card
} // namespace tavimo
