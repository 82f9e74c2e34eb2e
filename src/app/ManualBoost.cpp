#include "app/ManualBoost.h"

#include "app/ActivityText.h"
#include "app/AppModel.h"
#include "boost/AIOptimizer.h"
#include "boost/Routines.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "sampling/JoinedNames.h"

#include <cmath>

namespace tavimo {

namespace {

const QString kCheck = QStringLiteral("checkmark.circle");
constexpr double kAutoOffSeconds = 120;
// The controls that ask for the password next: the Boost button while the boost stays on,
// the status line's undo button while only a change that needs the password is left.
const QString kTurnOffBoost = QStringLiteral("Turn off Boost");
const QString kUndo = QStringLiteral("Undo");

} // namespace

QString ManualBoost::turnOffBoostControl() { return kTurnOffBoost; }

ManualBoost::ManualBoost(AppModel& hub, AIOptimizer& manual, AIOptimizer& autopilot, Routines& routines,
                         const Clock& clock)
    : hub_(hub), manual_(manual), autopilot_(autopilot), routines_(routines), clock_(clock) {}

void ManualBoost::withOptimizer(std::function<QStringList(AIOptimizer&)> work,
                                std::function<void(const QStringList&)> done) {
    hub_.runBoostWork([this, work = std::move(work), done = std::move(done)]() -> dispatch::Lane::Answer {
        QStringList lines = work(manual_);
        return [lines = std::move(lines), done] { done(lines); };
    });
}

void ManualBoost::restoring(bool allowPassword, const std::optional<QString>& passwordControl,
                            std::function<void(const QStringList&)> done) {
    hub_.runBoostWork([this, allowPassword, passwordControl, done = std::move(done)]() -> dispatch::Lane::Answer {
        QStringList lines = manual_.restore(allowPassword, passwordControl);
        // What away mode could not put back is tried again with every ending (none of these
        // runs while away mode does: its own end comes first).
        dispatch::Lane::Answer away = hub_.retryAwayHolds();
        return [this, lines = std::move(lines), away = std::move(away), done]() mutable {
            if (away) away();
            // The restore's first line says whether all is back: away mode's holds count too.
            if (const std::optional<QString> left = leftHeldBack(manual_); left && !lines.isEmpty())
                lines.front() = QStringLiteral("⚠︎ ") + *left;
            done(lines);
        };
    });
}

bool ManualBoost::stillOn() const {
    // Where no prompt can be shown nothing more can be done here: the boost ends, and its
    // lines name what stays changed and the way out.
    return manual_.isActive() && !manual_.promptMissing();
}

void ManualBoost::forgetBoosted() {
    std::set<std::int32_t> pids = hub_.boostedPIDs();
    for (const std::int32_t pid : manual_.boostedPIDs) pids.erase(pid);
    hub_.setBoostedPIDs(std::move(pids));
}

void ManualBoost::boostNow() {
    // A click while a boost is applied or undone starts nothing over it.
    if (hub_.boostWorking()) return;
    // A manual Boost lets Autopilot work again afterwards.
    hub_.setAutoBoostPaused(false);
    const std::optional<std::int32_t> last = hub_.lastUserAppPID();
    if (!hub_.aiTargetPID() && last && hub_.isRunningApp(*last)) {
        hub_.chooseTarget(*last);
        // Samples the new target's family before it is boosted.
        hub_.tick();
    }
    startFullBoost(hub_.aiOptions(), hub_.effectiveWorkload());
}

void ManualBoost::startFullBoost(const AIOptions& options, AIWorkload workload, std::function<void()> then) {
    // Queued behind work already handed in (the sampling tick of Boost may have started some):
    // the clicks that start a boost refuse while a boost is applied or undone.
    if (!hub_.aiTargetPID()) return;
    if (hub_.autoBoostPID()) hub_.stopAutoBoost(std::nullopt);
    hub_.setAutoSuppressedPID(std::nullopt);

    withOptimizer(
        [pids = hub_.targetPIDs(), samples = hub_.processes(), options, workload,
         hardware = hub_.hardware()](AIOptimizer& optimizer) {
            return optimizer.boost(pids, samples, options, workload, hardware);
        },
        [this, then = std::move(then)](const QStringList& lines) {
            boostStarted(lines);
            if (then) then();
        });
}

void ManualBoost::boostStarted(const QStringList& lines) {
    hub_.setAiLog(lines);
    std::set<std::int32_t> boosted = hub_.boostedPIDs();
    boosted.insert(manual_.boostedPIDs.begin(), manual_.boostedPIDs.end());
    hub_.setBoostedPIDs(std::move(boosted));
    hub_.setAiActive(true);
    hub_.setPendingPasswordUndo(false);
    hub_.setFullBoostIdleSince(std::nullopt);

    const QString name = hub_.targetName();
    hub_.log(QStringLiteral("bolt.fill"), QStringLiteral("Full boost on for ") + name, AppModel::Kind::boost);
    routines_.noteBoost(name);
    // Empty when the password steps were skipped or failed.
    if (!manual_.boostedPIDs.empty())
        hub_.log(QStringLiteral("arrow.up.circle"), name + QStringLiteral(" gets the CPU first (top priority)"));
    const bool freed = std::any_of(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.contains(QLatin1String("Freed cached memory")); });
    if (freed) hub_.log(QStringLiteral("memorychip"), QStringLiteral("Freed cached memory"));
    logBoostEffects(manual_);
}

void ManualBoost::turnBoostOff() {
    // A second click while the boost is applied or undone starts nothing over it.
    if (hub_.boostWorking()) return;
    if (hub_.awayMode()) hub_.endAwayMode(false);
    else if (hub_.aiActive()) turnFullBoostOff();
    else if (hub_.pendingPasswordUndo()) undoAll();

    if (hub_.autoBoostPID()) {
        hub_.setAutoBoostStoppedByYou(true);
        hub_.stopAutoBoost(QStringLiteral("You turned Boost off – back to normal"),
                           [this] {
                               // Like the log line: no tick while something stays held.
                               const std::optional<QString> left = notBackToNormal(autopilot_);
                               hub_.setAiLog({left ? QStringLiteral("⚠︎ ") + *left
                                                   : QStringLiteral("✓ Automatic boost turned off")});
                           });
    }
    // Autopilot starts nothing new until the user presses Boost or resumes it.
    if (hub_.autoBoostEnabled()) hub_.setAutoBoostPaused(true);
}

void ManualBoost::turnFullBoostOff(std::function<void()> then) {
    forgetBoosted();
    restoring(true, std::nullopt, [this, then = std::move(then)](QStringList lines) {
                      const bool on = stillOn();
                      hub_.setAiActive(on);
                      hub_.setPendingPasswordUndo(false);
                      if (on) lines << QStringLiteral("Click Turn off Boost again and enter your password to finish.");
                      hub_.setAiLog(lines);
                      if (!on) logBackToNormal(manual_, QStringLiteral("Boost off – back to normal"));
                      // Autopilot leaves alone the app the user just released.
                      hub_.setAutoSuppressedPID(hub_.aiTargetPID());
                      if (then) then();
                  });
}

void ManualBoost::undoAll() {
    if (hub_.boostWorking()) return;
    restoring(true, std::nullopt, [this](const QStringList& lines) {
        hub_.setPendingPasswordUndo(manual_.needsPasswordToUndo() && !manual_.promptMissing());
        hub_.setAiLog(lines);
        if (!hub_.pendingPasswordUndo()) logBackToNormal(manual_, QStringLiteral("All Boost settings undone"));
    });
}

void ManualBoost::boostedAppQuit() {
    endQuietly(QStringLiteral("The AI app quit."), [this] {
        logBackToNormal(manual_, QStringLiteral("The boosted app quit – back to normal"), kTurnOffBoost);
        hub_.setAiTargetPID(std::nullopt);
        hub_.setAiTargetIsManual(false);
    });
}

void ManualBoost::endQuietly(const QString& firstLine, std::function<void()> then) {
    forgetBoosted();
    restoring(false, kTurnOffBoost, [this, firstLine, then = std::move(then)](const QStringList& lines) {
                      hub_.setAiLog(QStringList{firstLine} + lines);
                      // Turn off Boost finishes what needs the password.
                      hub_.setAiActive(stillOn());
                      if (then) then();
                  });
}

void ManualBoost::maintain() {
    AIOptimizer* optimizer = hub_.autoBoostPID() ? &autopilot_ : hub_.aiActive() ? &manual_ : nullptr;
    if (!optimizer) return;
    const QDateTime now = clock_.now();
    if (lastHoldCheck_.isValid() && lastHoldCheck_.msecsTo(now) < 5000) return;
    lastHoldCheck_ = now;

    hub_.runBoostWork([this, optimizer, pids = hub_.targetPIDs(),
                       samples = hub_.processes()]() -> dispatch::Lane::Answer {
        auto [held, paused] = optimizer->maintain(pids, samples);
        if (held.isEmpty() && paused.isEmpty()) return {};
        return [this, held = std::move(held), paused = std::move(paused)] {
            if (!held.isEmpty()) {
                hub_.countHeldBack(held.size());
                hub_.log(QStringLiteral("tortoise"), joinedNames(held) + QStringLiteral(" got busy – held back"));
            }
            if (!paused.isEmpty())
                hub_.log(QStringLiteral("pause.circle"), QStringLiteral("Paused background work: ") + joinedNames(paused));
        };
    });
}

void ManualBoost::checkAutoOff() {
    if (!hub_.aiActive() || hub_.awayMode() || !hub_.autoOffEnabled() || !hub_.aiTargetPID() ||
        hub_.targetIsWorkingHard()) {
        hub_.setFullBoostIdleSince(std::nullopt);
        return;
    }
    const QDateTime now = clock_.now();
    if (!hub_.fullBoostIdleSince()) hub_.setFullBoostIdleSince(now);
    if (hub_.fullBoostIdleSince()->msecsTo(now) >= kAutoOffSeconds * 1000) autoOff();
}

void ManualBoost::autoOff() {
    const QString name = hub_.targetName();
    hub_.setFullBoostIdleSince(std::nullopt);
    forgetBoosted();
    restoring(false, kUndo, [this, name](const QStringList& lines) { autoOffDone(name, lines); });
}

void ManualBoost::autoOffDone(const QString& name, const QStringList& lines) {
    hub_.setAiLog(QStringList{QStringLiteral("Turned off: nothing heavy ran for 2 minutes.")} + lines);
    hub_.setAiActive(false);
    // Undo asks for the password only where a prompt can be shown.
    hub_.setPendingPasswordUndo(manual_.needsPasswordToUndo() && !manual_.promptMissing());
    const QString turnedOff = name + QStringLiteral(" did nothing heavy for 2 minutes – Boost turned off");
    if (!hub_.pendingPasswordUndo()) {
        logBackToNormal(manual_, turnedOff + QStringLiteral(", back to normal"));
        return;
    }
    hub_.log(kCheck, turnedOff + QStringLiteral(". Some settings need your password to undo."), AppModel::Kind::done);
    // What stays held is named on its own, with the way out.
    if (leftHeldBack(manual_))
        hub_.log(QStringLiteral("exclamationmark.triangle"), *notBackToNormal(manual_, kUndo), AppModel::Kind::warn);
}

std::optional<QString> ManualBoost::leftHeldBack(const AIOptimizer& optimizer) const {
    QStringList names = optimizer.stillHeldNames();
    // Away mode's holds end with the manual boost's: what it left held counts with it.
    if (&optimizer == &manual_)
        for (const QString& name : hub_.awayStillHeldNames())
            if (!names.contains(name)) names << name;
    return AIOptimizer::heldBackSentence(names);
}

std::optional<QString> ManualBoost::notBackToNormal(const AIOptimizer& optimizer,
                                                    const std::optional<QString>& passwordControl) const {
    std::optional<QString> left = leftHeldBack(optimizer);
    // The apps named stay held until the way out is taken.
    if (const std::optional<QString> way = optimizer.wayOut(passwordControl); left && way)
        *left += QLatin1Char(' ') + *way;
    // A restore without the password leaves what needs it changed: not back to normal either.
    if (!left && optimizer.needsPasswordToUndo())
        left = optimizer.promptMissing()
                   ? QStringLiteral("Some settings weren't restored: ") + *AdminOutcome::noPrompt().message()
                   : QStringLiteral("Some settings need your password to undo.");
    return left;
}

std::optional<QString> ManualBoost::logBackToNormal(const AIOptimizer& optimizer, const QString& backToNormal,
                                                    const std::optional<QString>& passwordControl) {
    std::optional<QString> left = notBackToNormal(optimizer, passwordControl);
    if (left) hub_.log(QStringLiteral("exclamationmark.triangle"), *left, AppModel::Kind::warn);
    else hub_.log(kCheck, backToNormal, AppModel::Kind::done);
    return left;
}

std::optional<int> ManualBoost::autoOffSecondsLeft() const {
    const std::optional<QDateTime> since = hub_.fullBoostIdleSince();
    if (!since) return std::nullopt;
    const double left = kAutoOffSeconds - since->msecsTo(clock_.now()) / 1000.0;
    return std::max(0, int(std::trunc(left)));
}

void ManualBoost::logBoostEffects(const AIOptimizer& optimizer) {
    const QString name = hub_.targetName();
    const QStringList held = sortedNames(optimizer.heldBackNames);
    if (!held.isEmpty()) {
        hub_.countHeldBack(held.size());
        hub_.log(QStringLiteral("tortoise"),
                 QStringLiteral("Held back ") + joinedNames(held) + QStringLiteral(" so ") + name + QStringLiteral(" gets more"));
    }
    const QStringList paused = sortedNames(optimizer.pausedHelperNames);
    if (!paused.isEmpty())
        hub_.log(QStringLiteral("pause.circle"), QStringLiteral("Paused background work: ") + joinedNames(paused));
    if (optimizer.caffeinate)
        hub_.log(QStringLiteral("moon.zzz"), QStringLiteral("Keeping the Mac awake while ") + name + QStringLiteral(" runs"));
}

} // namespace tavimo
