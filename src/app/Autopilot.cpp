/*
 * Decides on each tick whether the hub's target gets a boost, and keeps the user's settings
 * straight while one runs. The tick's step only reads hub state and two timers; starting, redoing
 * and ending a boost are handed to the hub's boost lane, which runs them in hand-in order. A boost
 * counts as running once its answer has put the pid into the hub, so decisions between hand-in and
 * answer rest on the app name noted at hand-in. Settings remembered for an app are swapped in
 * before its boost, and the user's own values return when it ends.
 */
#include "app/Autopilot.h"

#include "app/ActivityText.h"
#include "app/AppModel.h"
#include "boost/AIOptimizer.h"
#include "boost/MacLearning.h"
#include "boost/Routines.h"
#include "boost/SmartGuard.h"
#include "platform/Clock.h"
#include "sampling/ScreenState.h"

#include <cmath>

namespace tavimo {

namespace {
const QString kSettingsIcon = QStringLiteral("slider.horizontal.3");
}

// Each of the five service pointers is dereferenced here, so none may be left at its null default.
// Only references are kept, so hub, services and clock must outlive this object.
Autopilot::Autopilot(AppModel& hub, Services services, const Clock& clock)
    : hub_(hub),
      optimizer_(*services.optimizer),
      learning_(*services.learning),
      routines_(*services.routines),
      guard_(*services.guard),
      screen_(*services.screen),
      clock_(clock) {}

AIOptions Autopilot::options() const {
    const AIOptions user = hub_.aiOptions();
    AIOptions options;
    // Switched off explicitly, whatever the defaults are, so that a boost made from these options
    // never carries a switch the user set for manual boosts only.
    options.topPriority = options.discreteGPU = options.gpuMemoryBoost = false;
    options.freeMemory = options.excludeFromBackup = options.lowPowerOff = false;
    options.lowerOthers = user.lowerOthers;
    options.keepAwake = user.keepAwake;
    options.pauseHelpers = user.pauseHelpers;
    return options;
}

double Autopilot::boostDelay() const {
    const QString name = hub_.targetName();
    // Inside a routine's window the learned delay is bypassed and half a second of busy time is
    // enough.
    if (routines_.isBoostWindow(name)) return 0.5;
    return learning_.boostDelay(name, hub_.effectiveProfile().busySeconds);
}

void Autopilot::run() {
    const std::optional<PID> boosted = hub_.autoBoostPID();
    // This check comes first, so not even the music app is boosted while the hub's own boost is
    // active. An Autopilot boost still on record ends without a log line.
    if (hub_.aiActive()) {
        if (boosted) stop(std::nullopt);
        return;
    }

    // A playing music app stays boosted, busy or quiet, while performance mode protects it.
    // Only the user's own: a music service of another user is not theirs to boost.
    const std::optional<ProcessSample>& music = guard_.musicApp();
    // Stands before the heat guard and idle screen checks below, so neither of them ends or
    // prevents a music boost.
    if (guard_.performanceEnabled() && music && music->usersOwn && hub_.autoBoostEnabled() &&
        !hub_.autoBoostPaused() && hub_.autoSuppressedPID() != music->pid) {
        // The target moves first because start() and its lane job take the name and pids from the
        // hub's target, not from the pid they are given.
        if (hub_.aiTargetPID() != music->pid) {
            hub_.setAiTargetPID(music->pid);
            hub_.setAiTargetIsManual(true);
        }
        if (boosted != music->pid) {
            if (boosted) stop(std::nullopt);
            start(music->pid);
        }
        // Neither timer may carry over: once the music branch no longer applies, busy and quiet
        // time are counted from zero.
        idleSince_.reset();
        busySince_.reset();
        return;
    }

    const std::optional<PID> target = hub_.aiTargetPID();
    if (!hub_.autoBoostEnabled() || hub_.autoBoostPaused() || hub_.heatGuardActive() || !target ||
        target == hub_.autoSuppressedPID())
        return letGo();
    // An idle screen starts nothing new; a running boost goes on.
    if (!boosted && screen_.isIdle()) return letGo();

    const QDateTime now = clock_.now();
    const bool busy = hub_.targetIsWorkingHard();
    if (!boosted) {
        if (!busy) {
            // A single tick that isn't busy starts the wait over; busy stretches don't add up.
            busySince_.reset();
            return;
        }
        if (!busySince_) busySince_ = now;
        // The first busy tick measures 0 ms, so with a delay of 0.5 s (500 ms) the boost starts at
        // the earliest on a later tick that is still busy.
        if (busySince_->msecsTo(now) >= boostDelay() * 1000) start(*target);
        return;
    }
    // Only the old boost ends here. The new target is looked at on later ticks and must be busy
    // for its own full delay, since stopped() clears the timers.
    if (*boosted != *target) {
        stop(hub_.targetName() + QStringLiteral(" is busier now – ") + name_ + QStringLiteral(" back to normal"));
        return;
    }
    if (busy) {
        idleSince_.reset();
        return;
    }
    if (!idleSince_) idleSince_ = now;
    const double quiet = hub_.effectiveProfile().quietSeconds;
    // The comparison uses the exact value, the message whole seconds: with 7.5 the boost ends
    // after 7500 ms and the line says 7.
    if (idleSince_->msecsTo(now) >= quiet * 1000)
        stop(name_ + QStringLiteral(" went quiet for ") + QString::number(static_cast<long long>(std::trunc(quiet))) +
             QStringLiteral(" seconds – back to normal"));
}

// Shared exit for the cases where nothing may be boosted. Dropping the busy timer makes the next
// start wait its full delay again.
void Autopilot::letGo() {
    if (hub_.autoBoostPID()) {
        // Without a target the boosted app has quit.
        if (!hub_.aiTargetPID()) stop(name_ + QStringLiteral(" quit – back to normal"));
        else stop(std::nullopt);
    }
    busySince_.reset();
}

void Autopilot::start(PID pid) {
    const QString name = hub_.targetName();
    // Set at hand-in, not when the boost runs, so that a switch turned while the job waits is
    // already remembered for this app.
    boosting_ = name;
    // Made when its turn comes, so that a stop handed in before it has put back the settings first.
    hub_.prepareBoostWork([this, pid, name]() -> dispatch::Lane::Work {
        // Must come before options() is captured below, or the boost would run with the user's
        // usual switches. The work gets copies of the hub's state, and the hub is updated only in
        // the answer.
        const bool learned = applyLearnedSettings(name);
        // None of these switches needs the password, so there is never a prompt.
        return [this, pid, name, learned, pids = hub_.targetPIDs(), samples = hub_.processes(), options = options(),
                hardware = hub_.hardware()]() -> dispatch::Lane::Answer {
            optimizer_.boost(pids, samples, options, AIWorkload::both, hardware);
            return [this, pid, name, learned] { started(pid, name, learned); };
        };
    });
}

void Autopilot::started(PID pid, const QString& name, bool learned) {
    hub_.setAutoBoostPID(pid);
    name_ = name;
    hub_.setAutoBoostStarted(clock_.now());
    hub_.setAutoBoostStoppedByYou(false);
    idleSince_.reset();

    learning_.noteBoost(name_);
    routines_.noteBoost(name_);
    hub_.log(QStringLiteral("bolt.fill"), name_ + QStringLiteral(" is working hard – Autopilot boosted it"),
             AppModel::Kind::boost);
    // The settings are looked up again for their summary; if none are stored by now, the line is
    // left out.
    if (learned)
        if (const std::optional<AppPrefs> prefs = learning_.learnedPrefs(name_))
            hub_.log(kSettingsIcon, QStringLiteral("Using your settings for ") + name_ + QStringLiteral(": ") + prefs->summary());
    hub_.logBoostEffects(optimizer_);
}

void Autopilot::stop(const std::optional<QString>& message, std::function<void()> then) {
    // From here on a turned switch is the user's own again, even though the boost may run until
    // the lane reaches its end.
    boosting_.reset();
    hub_.prepareBoostWork([this, message, then = std::move(then)]() -> dispatch::Lane::Work {
        // Without a boost nothing is undone (what an earlier one left held is tried at the next).
        if (!hub_.autoBoostPID()) {
            stopped(message);
            if (then) then();
            return {};
        }
        return [this, message, then]() -> dispatch::Lane::Answer {
            optimizer_.restore(false);
            return [this, message, then] {
                stopped(message);
                if (then) then();
            };
        };
    });
}

void Autopilot::stopped(const std::optional<QString>& message) {
    // Restored first: the line says whether all is back.
    if (hub_.autoBoostPID()) {
        // Start time, name and the stopped-by-you flag are read before they are cleared below. The
        // usual settings come back only if a boost was on record; without a start time the length
        // counts as 0 seconds.
        const std::optional<QDateTime> started = hub_.autoBoostStarted();
        if (message) hub_.logBackToNormal(optimizer_, *message + boostedForText(started, clock_));
        const double seconds = started ? clock_.secondsSince(*started) : 0;
        learning_.noteBoostEnded(name_, hub_.autoBoostStoppedByYou(), seconds);
        hub_.setAutoBoostStoppedByYou(false);
        restoreUsualSettings();
    }
    hub_.setAutoBoostPID(std::nullopt);
    hub_.setAutoBoostStarted(std::nullopt);
    idleSince_.reset();
    busySince_.reset();
}

void Autopilot::setEnabled(bool on) {
    if (on) {
        hub_.setAutoBoostEnabled(true);
        hub_.log(QStringLiteral("wand.and.stars"), QStringLiteral("Autopilot on – watching for busy apps"));
        return;
    }
    // Switched off before the stop is handed in, so that no tick starts another boost meanwhile.
    // The "Autopilot off" line is passed as `then` and so follows the back-to-normal line.
    hub_.setAutoBoostEnabled(false);
    // Through the lane even when nothing is boosted yet: a boost still being applied is
    // boosted when the stop's turn comes, and undone by it.
    stop(QStringLiteral("Autopilot turned off – back to normal"),
         [this] { hub_.log(QStringLiteral("pause.circle"), QStringLiteral("Autopilot off")); });
}

bool Autopilot::applyLearnedSettings(const QString& app) {
    const std::optional<AppPrefs> prefs = learning_.learnedPrefs(app);
    if (!prefs) return false;
    // A switch turned while this boost waited on the lane kept the user's own values already.
    if (!usualSettings_) usualSettings_ = std::pair{hub_.aiOptions(), hub_.heatLimitC()};
    AIOptions options = hub_.aiOptions();
    if (prefs->pauseHelpers) options.pauseHelpers = *prefs->pauseHelpers;
    if (prefs->keepAwake) options.keepAwake = *prefs->keepAwake;
    if (prefs->lowerOthers) options.lowerOthers = *prefs->lowerOthers;
    // While this flag is set settingsChanged() returns at once; otherwise these writes would be
    // saved as if the user had made them.
    hub_.setApplyingPrefs(true);
    hub_.setAiOptions(options);
    if (prefs->heatLimitC) hub_.setHeatLimitC(*prefs->heatLimitC);
    hub_.setApplyingPrefs(false);
    return true;
}

void Autopilot::restoreUsualSettings() {
    if (!usualSettings_) return;
    const auto [usual, heat] = *usualSettings_;
    // Starts from the current options and puts back just the three switches, so other options
    // changed during the boost keep their new values.
    AIOptions options = hub_.aiOptions();
    options.pauseHelpers = usual.pauseHelpers;
    options.keepAwake = usual.keepAwake;
    options.lowerOthers = usual.lowerOthers;
    hub_.setApplyingPrefs(true);
    hub_.setAiOptions(options);
    hub_.setHeatLimitC(heat);
    hub_.setApplyingPrefs(false);
    usualSettings_.reset();
}

std::optional<QString> Autopilot::switchesApp() const {
    // During a manual boost or away mode the switches belong to no app, so changes aren't
    // remembered for one.
    if (!boosting_ || hub_.aiActive() || hub_.awayMode()) return std::nullopt;
    return boosting_;
}

// Sorts a change by whose it is. Example: keepAwake is off and the user turns it on during a
// boost. The usual value is kept as off, on is saved for the app, the boost is redone with it, and
// its end turns keepAwake off again.
void Autopilot::settingsChanged(const AIOptions& before, double heatBefore) {
    if (hub_.applyingPrefs()) return;
    const AIOptions now = hub_.aiOptions();
    const double heat = hub_.heatLimitC();
    const bool pauseChanged = now.pauseHelpers != before.pauseHelpers;
    const bool awakeChanged = now.keepAwake != before.keepAwake;
    const bool othersChanged = now.lowerOthers != before.lowerOthers;
    const bool heatChanged = heat != heatBefore;
    const bool switchChanged = pauseChanged || awakeChanged || othersChanged;
    if (!switchChanged && !heatChanged) return;
    const std::optional<QString> name = switchesApp();
    if (!name) {
        // Turned after a boost's end was handed in and before it put the user's values back:
        // the new value is the user's own, and the end puts back that one.
        if (usualSettings_) {
            auto& [usual, usualHeat] = *usualSettings_;
            if (pauseChanged) usual.pauseHelpers = now.pauseHelpers;
            if (awakeChanged) usual.keepAwake = now.keepAwake;
            if (othersChanged) usual.lowerOthers = now.lowerOthers;
            if (heatChanged) usualHeat = heat;
        }
        return;
    }

    // The first change during a boost without remembered settings: the hub already holds the new
    // values, so the usual ones are rebuilt from those before. Later changes must not overwrite
    // them.
    if (!usualSettings_) {
        AIOptions usual = now;
        usual.pauseHelpers = before.pauseHelpers;
        usual.keepAwake = before.keepAwake;
        usual.lowerOthers = before.lowerOthers;
        usualSettings_ = std::pair{usual, heatBefore};
    }

    // Builds on what is already stored, so that changing one setting doesn't drop the others
    // remembered for the app.
    AppPrefs prefs = learning_.learnedPrefs(*name).value_or(AppPrefs{});
    if (pauseChanged) prefs.pauseHelpers = now.pauseHelpers;
    if (awakeChanged) prefs.keepAwake = now.keepAwake;
    if (othersChanged) prefs.lowerOthers = now.lowerOthers;
    if (heatChanged) prefs.heatLimitC = heat;
    learning_.rememberPrefs(*name, prefs.isEmpty() ? std::nullopt : std::optional<AppPrefs>(prefs));

    // The heat limit is not part of options(), so a change of it alone needs no new boost.
    if (switchChanged) redoBoost();
    if (const std::optional<AppPrefs> saved = learning_.learnedPrefs(*name))
        hub_.log(kSettingsIcon, QStringLiteral("Saved for ") + *name + QStringLiteral(": ") + saved->summary());
}

void Autopilot::forgetSettings(const QString& key, const QString& name) {
    learning_.forgetPrefs(key);
    const std::optional<QString> boosted = switchesApp();
    // Keys are compared with the lower-cased name, so `key` must be lower case to match. The usual
    // values go back before the redo, which reads the switches when its turn comes.
    if (boosted && boosted->toLower() == key) {
        restoreUsualSettings();
        redoBoost();
    }
    hub_.log(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Back to your usual settings for ") + name);
}

void Autopilot::redoBoost() {
    // Made when its turn comes: after a stop handed in before it there is nothing to boost again.
    hub_.prepareBoostWork([this]() -> dispatch::Lane::Work {
        if (!hub_.autoBoostPID()) return {};
        return [this, pids = hub_.targetPIDs(), samples = hub_.processes(), options = options(),
                hardware = hub_.hardware()]() -> dispatch::Lane::Answer {
            // Undone first, so that a switch just turned off loses its effect too. The empty
            // answer leaves pid, start time and timers alone, so the redo counts as the same
            // boost.
            optimizer_.restore(false);
            optimizer_.boost(pids, samples, options, AIWorkload::both, hardware);
            return {};
        };
    });
}

} // namespace tavimo
