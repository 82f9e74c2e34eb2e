#pragma once

#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavimo {

class AIOptimizer;
class AppModel;
class Clock;
class Routines;

// The user's side of a boost: Boost and Turn off Boost, the undo that needs the
// password, the upkeep that holds back apps which got busy after a boost started,
// and the automatic Boost-off that ends a manual boost after 2 minutes without
// heavy work (never with a prompt). The state it publishes lives in the hub.
class ManualBoost {
public:
    ManualBoost(AppModel& hub, AIOptimizer& manual, AIOptimizer& autopilot, Routines& routines, const Clock& clock);

    // The Boost button.
    void boostNow();
    // A full boost of the target with these switches and workload; nothing without a target.
    void startFullBoost(const AIOptions& options, AIWorkload workload);
    // The Turn off Boost button: ends away mode, the manual boost or a pending undo,
    // and an Autopilot boost, and pauses Autopilot.
    void turnBoostOff();
    // Ends the manual boost, with the password allowed.
    void turnFullBoostOff();
    // Finishes a pending undo, with the password allowed.
    void undoAll();
    // The tick's upkeep step, at most every 5 s.
    void maintain();
    // The tick's automatic Boost-off step.
    void checkAutoOff();
    // What a boost that just started did to other processes, in up to three log lines.
    void logBoostEffects(const AIOptimizer& optimizer);
    // Logs `backToNormal` when `optimizer`'s last restore put back all it changed; otherwise logs,
    // as a warning instead, what stays held back or that the password is still needed, and
    // returns that sentence.
    std::optional<QString> logBackToNormal(const AIOptimizer& optimizer, const QString& backToNormal);
    // The target of a manual boost quit: restores without a prompt.
    void boostedAppQuit();
    // Ends the manual boost without a prompt, the step list headed by `firstLine`; it
    // stays on while a change that needs the password is left.
    void endQuietly(const QString& firstLine);
    // Seconds until the automatic Boost-off; none while the app works.
    std::optional<int> autoOffSecondsLeft() const;

private:
    void autoOff();
    // Takes the manual optimizer's top-priority processes out of the hub's set.
    void forgetBoosted();

    AppModel& hub_;
    AIOptimizer& manual_;
    AIOptimizer& autopilot_;
    Routines& routines_;
    const Clock& clock_;
    QDateTime lastHoldCheck_;  // invalid: the distant past
};

} // namespace tavimo
