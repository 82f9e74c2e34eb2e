#pragma once

#include <QString>
#include <optional>

namespace tavimo {

// The Boost control's text rules: the status line over the Boost button, the button
// itself and the away card's figures.
namespace boost_control {

// What the status line is drawn from.
struct Facts {
    bool heatGuardActive = false;
    double heatCapPercent = 0;
    double heatLimitC = 0;  // the effective limit, °C
    std::optional<QString> targetName;  // the target's display name; none without a sample
    std::optional<int> autoBoostPID;
    bool aiActive = false;
    std::optional<int> autoOffSecondsLeft;
    bool pendingPasswordUndo = false;
    bool autoBoostPaused = false;
    bool autoBoostEnabled = false;
};

enum class Row { none, cooling, autopilot, boost, undo, paused };

// One status line: the first case that holds. `colour` names a panel colour
// ("orange", "accentOrange", "secondary"); `button` is empty where the row has none.
struct StatusLine {
    Row row = Row::none;
    QString icon;
    QString text;
    QString help;
    QString colour;
    QString trailing;  // "Off in N s"
    QString trailingHelp;
    QString button;
    QString buttonHelp;
    bool buttonGeekOnly = false;
};

StatusLine statusLine(const Facts& facts);

// The Boost button: on while anything is boosted.
QString buttonTitle(bool on);
QString buttonIcon(bool on);
QString buttonHelp(bool on);
// Off, it needs an app to boost; on, it always stops.
bool buttonEnabled(bool on, bool hasTargetOrLastApp);

// The away card: the target's share with "% of the Mac", the bar's value, and the rest.
QString shareText(double targetPercent);
double barValue(double targetPercent);
QString everythingElseText(double macPercent, double targetPercent);

} // namespace boost_control
} // namespace tavimo

namespace tavimo {
// A running timer counting up, in the platform's timer style: "0:07", "12:30", "1:02:03".
QString timerText(double seconds);
} // namespace tavimo
