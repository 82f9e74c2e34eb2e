/*
 * Turns boost facts and plain figures into the words, icon names and colour names of the Boost
 * control. statusLine picks one row by priority, while the smaller functions word the button from
 * its on state and the away card from percentages. Nothing here keeps state between calls, so
 * callers may ask in any order.
 */
#include "ui/BoostControlText.h"

#include <algorithm>
#include <cmath>

namespace tavimo::boost_control {

namespace {
// Cuts the fraction off instead of rounding: 62.9 reads "62".
QString whole(double v) { return QString::number(static_cast<long long>(std::trunc(v))); }
// Rounds to the nearest whole number, halves away from zero: 62.5 reads "63".
QString rounded(double v) { return QString::number(std::lround(v)); }
} // namespace

// The order of the branches is the priority: cooling hides every other row, and a pending undo
// hides a paused Autopilot. When no case holds, the row stays none and its texts stay empty.
StatusLine statusLine(const Facts& f) {
    StatusLine s;
    if (f.heatGuardActive) {
        s.row = Row::cooling;
        s.icon = QStringLiteral("thermometer.sun.fill");
        s.text = QStringLiteral("Cooling down – ") + f.targetName.value_or(QStringLiteral("the app")) +
                 QStringLiteral(" at ") + whole(f.heatCapPercent) + QStringLiteral("%");
        // The text names a point 8 degrees under the limit: a limit of 95 reads "below 87 °C".
        s.help = QStringLiteral("Back to full speed below ") + whole(f.heatLimitC - 8) + QStringLiteral(" °C.");
        s.colour = QStringLiteral("orange");
    } else if (f.autoBoostPID && !f.aiActive) {
        // With aiActive also set, the boost row below is used instead. Without a target name the
        // text falls back to the process number, such as "PID 412".
        s.row = Row::autopilot;
        s.icon = QStringLiteral("wand.and.stars");
        s.text = QStringLiteral("Autopilot boosting ") +
                 f.targetName.value_or(QStringLiteral("PID ") + QString::number(*f.autoBoostPID));
        s.help = QStringLiteral("The app is busy, so Autopilot boosted it.");
        s.colour = QStringLiteral("accentOrange");
        s.button = QStringLiteral("Full boost");
        s.buttonHelp = QStringLiteral("Adds the Boost settings (password).");
        s.buttonGeekOnly = true;
    } else if (f.aiActive) {
        s.row = Row::boost;
        s.icon = QStringLiteral("bolt.fill");
        s.text = QStringLiteral("Boost is on");
        s.colour = QStringLiteral("accentOrange");
        if (f.autoOffSecondsLeft) {
            s.trailing = QStringLiteral("Off in ") + QString::number(*f.autoOffSecondsLeft) + QStringLiteral(" s");
            s.trailingHelp = QStringLiteral("Nothing heavy is running.");
        }
    } else if (f.pendingPasswordUndo) {
        s.row = Row::undo;
        s.icon = QStringLiteral("lock");
        s.text = QStringLiteral("Some settings still changed");
        s.colour = QStringLiteral("secondary");
        s.button = QStringLiteral("Undo");
        s.buttonHelp = QStringLiteral("Restores the rest (password).");
    } else if (f.autoBoostPaused && f.autoBoostEnabled) {
        s.row = Row::paused;
        s.icon = QStringLiteral("pause.circle");
        s.text = QStringLiteral("Autopilot paused");
        s.colour = QStringLiteral("secondary");
        s.button = QStringLiteral("Resume");
        s.buttonHelp = QStringLiteral("Turn Autopilot back on");
    }
    return s;
}

QString buttonTitle(bool on) { return on ? QStringLiteral("Turn off Boost") : QStringLiteral("Turn on Boost"); }

QString buttonIcon(bool on) { return on ? QStringLiteral("bolt.slash.fill") : QStringLiteral("bolt.fill"); }

QString buttonHelp(bool on) {
    return on ? QStringLiteral("Stops the boost and restores everything")
              : QStringLiteral("Turns on the Boost settings. One password prompt.");
}

bool buttonEnabled(bool on, bool hasTargetOrLastApp) { return on || hasTargetOrLastApp; }

QString shareText(double targetPercent) { return rounded(targetPercent) + QStringLiteral("% of the Mac"); }

// Only the bar is clamped: at 104.6 it stops at 100 while shareText still says "105% of the Mac".
double barValue(double targetPercent) { return std::clamp(targetPercent, 0.0, 100.0); }

// Subtracts before rounding and stops at zero when the target's figure is the larger: 72.4 and
// 60.1 give 12%, 40 and 43 give 0%.
QString everythingElseText(double macPercent, double targetPercent) {
    return QStringLiteral("Everything else: ") + rounded(std::max(0.0, macPercent - targetPercent)) +
           QStringLiteral("%");
}

} // namespace tavimo::boost_control

namespace tavimo {
// Minutes are padded only after an hour figure. 3725.9 is cut to 3725, which gives 1 hour, 62 % 60
// = 2 minutes and 5 seconds: "1:02:05". Negative input reads "0:00".
QString timerText(double seconds) {
    const long long s = std::max(0LL, static_cast<long long>(seconds));
    const long long h = s / 3600, m = s / 60 % 60, sec = s % 60;
    const QString tail = QStringLiteral(":%1").arg(sec, 2, 10, QLatin1Char('0'));
    if (h > 0) return QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0')) + tail;
    return QString::number(m) + tail;
}
} // namespace tavimo
