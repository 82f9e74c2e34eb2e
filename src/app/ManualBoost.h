#pragma once

#include "boost/AIOptions.h"
#include "boost/AIWorkload.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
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
// The optimizer's apply, upkeep and undo (process moves, priorities, the password prompt)
// run on the hub's boost lane, off the window's thread; the step list and log lines follow
// on the main thread when they finish. Meanwhile a click on Boost, Turn off Boost or Undo
// is refused, and the hub's tick leaves the boost alone (`AppModel::boostWorking`).
class ManualBoost {
public:
    ManualBoost(AppModel& hub, AIOptimizer& manual, AIOptimizer& autopilot, Routines& routines, const Clock& clock);

    // The Boost button.
    void boostNow();
    // A full boost of the target with these switches and workload, then `then`; nothing
    // without a target.
    void startFullBoost(const AIOptions& options, AIWorkload workload, std::function<void()> then = {});
    // The Turn off Boost button: ends away mode, the manual boost or a pending undo,
    // and an Autopilot boost, and pauses Autopilot.
    void turnBoostOff();
    // Ends the manual boost, with the password allowed, then `then`.
    void turnFullBoostOff(std::function<void()> then = {});
    // Finishes a pending undo, with the password allowed.
    void undoAll();
    // The tick's upkeep step, at most every 5 s.
    void maintain();
    // The tick's automatic Boost-off step.
    void checkAutoOff();
    // What a boost that just started did to other processes, in up to three log lines.
    void logBoostEffects(const AIOptimizer& optimizer);
    // Logs `backToNormal` when `optimizer`'s last restore put back all it changed; otherwise logs,
    // as a warning instead, what stays held back or that the password is still needed, with the
    // way out (`passwordControl`: the control that asks for the password next), and returns
    // that sentence.
    std::optional<QString> logBackToNormal(const AIOptimizer& optimizer, const QString& backToNormal,
                                           const std::optional<QString>& passwordControl = std::nullopt);
    // What `optimizer`'s restores (and, for the manual one, away mode's) could not put back,
    // as one sentence; none when all is back.
    std::optional<QString> leftHeldBack(const AIOptimizer& optimizer) const;
    // What keeps `optimizer`'s last restore from being back to normal: what stays held back,
    // or else that the password is still needed, followed by the way out that this machine has
    // (`passwordControl` as above); none when all is back.
    std::optional<QString> notBackToNormal(const AIOptimizer& optimizer,
                                           const std::optional<QString>& passwordControl = std::nullopt) const;
    // The target of a manual boost quit: restores without a prompt.
    void boostedAppQuit();
    // Ends the manual boost without a prompt, the step list headed by `firstLine`, then
    // `then`; it stays on while a change that needs the password is left.
    void endQuietly(const QString& firstLine, std::function<void()> then = {});
    // Seconds until the automatic Boost-off; none while the app works.
    std::optional<int> autoOffSecondsLeft() const;
    // The control that finishes, with the password, what an ending left while the boost stays on.
    static QString turnOffBoostControl();

private:
    void autoOff();
    void boostStarted(const QStringList& lines);
    void autoOffDone(const QString& name, const QStringList& lines);
    // `work` on the manual optimizer off the main thread, then `done` with its lines on it.
    void withOptimizer(std::function<QStringList(AIOptimizer&)> work, std::function<void(const QStringList&)> done);
    // The manual optimizer's restore, and another try at what away mode left held, off the
    // main thread; then `done` with the restore's lines. `passwordControl`: the control that
    // asks for the password next, for what a restore without it leaves.
    void restoring(bool allowPassword, const std::optional<QString>& passwordControl,
                   std::function<void(const QStringList&)> done);
    // Whether the manual boost goes on after its restore: only while what is left can still
    // be undone with a prompt.
    bool stillOn() const;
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
