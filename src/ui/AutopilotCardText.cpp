/*
 * Turns plain values, such as state flags, the day's numbers and a restart summary, into the
 * card's words, colour names and chart points. Nothing is stored and nothing outside is changed,
 * so each answer depends on the arguments alone. Where several states hold at once, the order of
 * the tests decides and the first match wins.
 */
#include "ui/AutopilotCardText.h"

#include "app/AutopilotStats.h"
#include "boost/MacLearning.h"
#include "boost/RestartSummary.h"
#include "sampling/JoinedNames.h"

#include <algorithm>

namespace tavimo::autopilot_card {

namespace {
// Adds a plain "s" for every number but 1, so 0 gives "0 boosts" and 1 gives "1 boost". It suits
// only words with a regular plural.
QString counted(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

// The order is the priority: with the heat guard and a full boost both active the text is "Cooling
// down". A pause counts only while Autopilot is enabled; otherwise the answer is "Off".
QString statusText(const State& s) {
    if (s.heatGuardActive) return QStringLiteral("Cooling down");
    if (s.awayMode) return QStringLiteral("Boost On Away Mode");
    if (s.aiActive) return QStringLiteral("Full boost");
    if (s.autoBoosting) return QStringLiteral("Boosting");
    if (s.autoBoostEnabled && s.autoBoostPaused) return QStringLiteral("Paused");
    if (s.autoBoostEnabled) return QStringLiteral("Watching");
    return QStringLiteral("Off");
}

// Must keep the same priority as statusText, or word and dot would disagree. The three boosting
// states share one colour, and so do "Paused" and "Off".
QString statusColour(const State& s) {
    if (s.heatGuardActive) return QStringLiteral("orange");
    if (s.aiActive || s.awayMode || s.autoBoosting) return QStringLiteral("accentOrange");
    if (s.autoBoostEnabled && !s.autoBoostPaused) return QStringLiteral("green");
    return QStringLiteral("faintSecondary");
}

QString idleLine(bool enabled, bool paused) {
    if (!enabled) return QStringLiteral("Off – turn it on in Settings.");
    return paused ? QStringLiteral("Paused – tap Resume to start again.") : QStringLiteral("Watching for a busy app.");
}

QString timeText(double seconds) {
    // Whole minutes, cut off: 59.9 s gives m = 0 and "59 s", 3599 s gives "59 min", and 3600 s
    // gives m = 60 and "1 h 0 min".
    const long long m = static_cast<long long>(seconds / 60);
    if (m < 1) return QString::number(static_cast<long long>(seconds)) + QStringLiteral(" s");
    if (m > 59) return QString::number(m / 60) + QStringLiteral(" h ") + QString::number(m % 60) + QStringLiteral(" min");
    return QString::number(m) + QStringLiteral(" min");
}

QString todayLine(const AutopilotStats& stats, double boostedSeconds) {
    if (stats.boosts <= 0 && stats.coolDowns <= 0) return {};
    // The first two parts are there even when zero, so a day with one cool-down and no boost time
    // reads "Today: 0 boosts · 0 s boosted · 1 cool-down".
    QStringList parts{counted(stats.boosts, QStringLiteral("boost")), timeText(boostedSeconds) + QStringLiteral(" boosted")};
    if (stats.appsHeldBack > 0) parts << counted(stats.appsHeldBack, QStringLiteral("app")) + QStringLiteral(" held back");
    if (stats.coolDowns > 0) parts << counted(stats.coolDowns, QStringLiteral("cool-down"));
    return QStringLiteral("Today: ") + parts.join(QStringLiteral(" · "));
}

QString calmsLine(const QStringList& names, bool geek) {
    if (names.isEmpty()) return {};
    // The condition is "geek or at most three names". Five names in Simple mode give shown = 3 and
    // the ending "and 2 more"; in Geek mode shown is 5 and the ending is left out.
    const qsizetype shown = geek || names.size() <= 3 ? names.size() : 3;
    QString text = QStringLiteral("Calms at startup: ") + names.mid(0, shown).join(QStringLiteral(", "));
    if (shown < names.size()) text += QStringLiteral(" and ") + QString::number(names.size() - shown) + QStringLiteral(" more");
    return text;
}

RestartRow restartRow(const RestartSummary& s, bool geek) {
    RestartRow row;
    // A start-up in progress comes before the last ready time, and that before the invitation to
    // learn. A known ready time is shown even when learning is off; if no case fits, the kind
    // stays none.
    if (s.watching) {
        row.kind = RestartRow::Kind::watching;
        row.text = QStringLiteral("<b>Starting up</b> – ");
        // The row is styled text, so values put into it are escaped and only the tags written here
        // take effect.
        if (s.since) row.text += s.since->toHtmlEscaped() + QStringLiteral(" since macOS started. ");
        row.text += s.calmingNow.isEmpty()
                        ? QStringLiteral("Watching which apps slow down startup.")
                        : QStringLiteral("Running ") + joinedNames(s.calmingNow).toHtmlEscaped() +
                              QStringLiteral(" in the background until your Mac is ready.");
    } else if (s.lastReady) {
        row.kind = RestartRow::Kind::ready;
        row.icon = QStringLiteral("timer");
        row.text = QStringLiteral("Ready <b>") + s.lastReady->toHtmlEscaped() + QStringLiteral("</b> after the last restart");
        // A gain takes the tail; otherwise the first restart's time is shown, if known. This
        // branch does not test that time, hence value_or instead of a dereference.
        if (s.fasterSeconds > 0) {
            row.tail = QStringLiteral(" · ") + MacLearning::durationText(s.fasterSeconds) +
                       QStringLiteral(" faster than the first (") + s.first.value_or(QString()) + QStringLiteral(")");
            row.tailColour = QStringLiteral("green");
        } else if (s.first) {
            row.tail = QStringLiteral(" · first restart: ") + *s.first;
            row.tailColour = QStringLiteral("secondary");
        }
        // A line needs at least two restarts. The caption is set only along with the chart.
        row.chart = geek && s.history.size() > 1;
        if (row.chart)
            row.caption = QStringLiteral("Last ") + QString::number(s.history.size()) + QStringLiteral(" restarts · lower is faster");
    } else if (s.enabled) {
        row.kind = RestartRow::Kind::learns;
        row.icon = QStringLiteral("brain.head.profile");
        row.text = QStringLiteral("Learns from every restart: it times how long your Mac takes to be ready and calms the "
                                  "login apps that slow it down. Restart once to start learning.");
    }
    return row;
}

// Earlier restarts keep the section visible after learning is turned off.
bool restartSectionShown(const RestartSummary& s) { return s.enabled || s.count > 0; }

QVector<QPointF> chartPoints(const QVector<double>& values, double w, double h) {
    // An empty list must not reach max_element, whose result would then be the end and not
    // readable.
    double top = values.isEmpty() ? 1 : *std::max_element(values.begin(), values.end());
    // The floor of 1 avoids dividing by zero when all values are 0.
    if (top < 1) top = 1;
    QVector<QPointF> points;
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A single value would divide 0 by 0, so it sits at the left edge. Three values in a width
        // of 100 land at 0, 50 and 100.
        const double x = n == 1 ? 0 : double(i) / double(n - 1) * w;
        // Y grows downwards. With h = 40 and a top of 60, the value 60 gives 40 - 37 - 1 = 2, 30
        // gives 20.5 and 0 gives 39.
        points << QPointF(x, h - values[i] / top * (h - 3) - 1);
    }
    return points;
}

} // namespace tavimo::autopilot_card
