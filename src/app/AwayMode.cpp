#include "app/AwayMode.h"

#include "app/AppModel.h"
#include "app/ManualBoost.h"
#include "boost/AIOptimizer.h"
#include "boost/BoostVocabulary.h"
#include "boost/ProcessChanges.h"
#include "platform/Clock.h"
#include "platform/LocalNotifications.h"
#include "platform/MachineSleep.h"
#include "platform/ProcessControl.h"
#include "platform/SystemSound.h"

#include <QUuid>
#include <algorithm>

namespace tavimo {

AwayMode::AwayMode(AppModel& hub, Services services, const Clock& clock, dispatch::Queues queues)
    : hub_(hub),
      changes_(std::make_unique<ProcessChanges>(*services.control, *services.source, services.journal)),
      sound_(*services.sound),
      notices_(*services.notices),
      sleep_(*services.sleep),
      clock_(clock),
      queues_(std::move(queues)) {}

AwayMode::~AwayMode() = default;

void AwayMode::start() {
    // A boost that is being applied or undone is not built on.
    if (hub_.boostWorking()) return;
    const std::optional<PID> last = hub_.lastUserAppPID();
    if (!hub_.aiTargetPID() && last && hub_.isRunningApp(*last)) {
        hub_.chooseTarget(*last);
        hub_.tick();
    }
    const std::optional<ProcessSample> target = hub_.targetProcess();
    if (!target) return;

    wasBusy_ = false;
    hub_.setAutoBoostPaused(false);
    appName_ = hub_.displayName(*target);
    // A manual boost that already runs keeps its own switches.
    if (hub_.aiActive()) return begin();
    AIOptions options = hub_.aiOptions();
    options.topPriority = options.lowerOthers = options.keepAwake = options.freeMemory = options.lowPowerOff = true;
    // The others go to the background once the boost has held back what it holds back.
    hub_.startFullBoost(options, AIWorkload::both, [this] { begin(); });
}

void AwayMode::begin() {
    hub_.setAwayMode(true);
    hub_.setAwayStarted(clock_.now());
    idleSince_.reset();
    boostHolds_ = false;
    backgroundOthers();
    // Said once the holds have run: a share of the Mac is claimed only where something else
    // was held for it (where no group can be written, the boost's nice values may be all).
    hub_.runBoostWork([this]() -> dispatch::Lane::Answer {
        const AIOptimizer& boost = hub_.fullBoostOptimizer();
        const bool holds =
            !changes_->backgrounded().empty() || !boost.backgroundedPIDs.empty() || !boost.loweredPIDs.empty();
        return [this, holds] {
            boostHolds_ = holds;
            hub_.log(QStringLiteral("figure.walk"),
                     QStringLiteral("Away mode: ") + appName_ +
                         (holds ? QStringLiteral(" gets about 90% of the Mac, everything else waits")
                                : QStringLiteral(" runs until it's done – nothing else was held back")),
                     AppModel::Kind::boost);
        };
    });
    // Desktop notices need no permission asked beforehand.
}

void AwayMode::backgroundOthers() {
    const std::vector<PID> family = hub_.targetPIDs();
    std::vector<std::pair<PID, QString>> hold;
    for (const ProcessSample& s : hub_.processes()) {
        // Only the user's own programs wait: another user's services are not theirs to hold.
        if (!s.usersOwn || s.pid == hub_.ownPID() || std::find(family.begin(), family.end(), s.pid) != family.end())
            continue;
        if (s.cpuPercentOfMac < 0.5) continue;
        // Creative apps with a kind get no exception here: only the target runs freely.
        if (!BoostVocabulary::isHoldable(s.name)) continue;
        hold.emplace_back(s.pid, BoostVocabulary::appName(s.name));
    }
    if (hold.empty()) return;
    // Made when its turn comes, between lane jobs, from what the jobs before it recorded:
    // what it holds already (an earlier end could not give it back) stays as it is, and a
    // tick with nothing new leaves the lane free.
    hub_.prepareBoostWork([this, hold = std::move(hold)]() mutable -> dispatch::Lane::Work {
        std::erase_if(hold, [this](const auto& entry) { return changes_->holdsBackground(entry.first); });
        if (hold.empty()) return {};
        return [this, hold = std::move(hold)]() -> dispatch::Lane::Answer {
            // One that refuses is tried again on the next tick.
            for (const auto& [pid, name] : hold)
                if (changes_->setBackground(pid, true)) names_[pid] = name;
            return [this, count = changes_->backgrounded().size()] { heldCount_ = count; };
        };
    });
}

dispatch::Lane::Answer AwayMode::releaseAll() {
    // Only the processes that were moved: an id that names another process now is left
    // alone. What stays held stays on record and is named until a later try brings it back.
    QStringList kept;
    for (const PID pid : changes_->backgrounded()) {
        const auto name = names_.find(pid);
        if (changes_->releaseBackground(pid) != ProcessChanges::Release::kept) {
            if (name != names_.end()) names_.erase(name);
        } else {
            const QString shown = name != names_.end() ? name->second : QString::number(pid);
            if (!kept.contains(shown)) kept << shown;
        }
    }
    return [this, kept, count = changes_->backgrounded().size()] {
        stillHeldNames_ = kept;
        heldCount_ = count;
    };
}

void AwayMode::watch() {
    if (!hub_.awayMode()) return;
    if (!hub_.targetProcess()) {
        end(true);
        return;
    }
    backgroundOthers();

    const double cores = hub_.targetCPUPercent() / 100 * hub_.coreCount();
    const auto [present, percent] = hub_.targetGPUPercent();
    bool quiet = cores < 0.3;
    if (percent) {
        quiet = quiet && *percent < 10;
    } else if (present) {
        const std::optional<double> whole = hub_.system().gpuPercent;
        quiet = quiet && (!whole || *whole < 10);
    }

    if (!quiet) {
        idleSince_.reset();
        wasBusy_ = true;
        return;
    }
    // Quiet ticks before the job really started never count.
    if (!wasBusy_) {
        idleSince_.reset();
        return;
    }
    const QDateTime now = clock_.now();
    if (!idleSince_) idleSince_ = now;
    if (idleSince_->msecsTo(now) >= 60'000) end(true);
}

void AwayMode::end(bool finished) {
    if (!hub_.awayMode()) return;
    // Read when its turn on the lane comes, so that a hold still queued or running is covered.
    hub_.runBoostWork([this] { return releaseAll(); });
    hub_.setAwayMode(false);
    hub_.setAwayStarted(std::nullopt);
    idleSince_.reset();

    // The boost is undone before its line is written, so that the line says whether all is back.
    if (!finished) {
        // Its own lines already say what stays held back, or that the password is still needed.
        hub_.turnFullBoostOff([this] {
            if (!hub_.aiActive() && !hub_.leftHeldBack())
                hub_.log(QStringLiteral("checkmark.circle"), QStringLiteral("Away mode stopped – back to normal"),
                         AppModel::Kind::done);
        });
        return;
    }
    // Without a prompt: what needs the password stays changed, and Turn off Boost finishes it.
    hub_.endFullBoostQuietly(QStringLiteral("Away mode ended: ") + appName_ + QStringLiteral(" finished."), [this] {
        const std::optional<QString> left =
            hub_.logBackToNormal(hub_.fullBoostOptimizer(),
                                 appName_ + QStringLiteral(" finished – away mode ended, back to normal"),
                                 ManualBoost::turnOffBoostControl());
        if (hub_.awayNotifyWhenDone()) notifyDone(left.value_or(QStringLiteral("Tavimo put your Mac back to normal.")));
        if (hub_.awaySleepWhenDone()) queues_.after(15, &hub_, [this] { sleep_.sleepNow(); });
    });
}

void AwayMode::notifyDone(const QString& body) {
    sound_.play(QStringLiteral("Glass"));
    notices_.post(QUuid::createUuid().toString(QUuid::WithoutBraces), appName_ + QStringLiteral(" is done"), body,
                  NoticeSound::standard);
}

void AwayMode::restoreAtQuit() {
    // Every process it moved, its answer run or not (the boost lane is closed by now); an
    // id that names another process now is left alone.
    for (const PID pid : changes_->backgrounded()) changes_->releaseBackground(pid);
}

} // namespace tavimo
