#pragma once

#include "platform/Dispatch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tavimo {

class AppModel;
class ChangeJournal;
class Clock;
class LocalNotifications;
class MachineSleep;
class ProcessChanges;
class ProcessControl;
class ProcessSource;
class SystemSound;
namespace test {
struct AppModelAccess;
}

// Away mode: one app gets most of the machine for a long job. It boosts the target,
// sends every other process that uses CPU to background priority (on every tick),
// and once the app has been quiet for a minute after working, or has quit, puts
// everything back, says so with a sound and a notice, and on request puts the
// machine to sleep 15 s later. Its switches and whether it runs live in the hub.
class AwayMode {
public:
    using PID = std::int32_t;
    struct Services {
        ProcessControl* control = nullptr;
        SystemSound* sound = nullptr;
        LocalNotifications* notices = nullptr;
        MachineSleep* sleep = nullptr;
        const ProcessSource* source = nullptr;
        ChangeJournal* journal = nullptr;  // none keeps no journal
    };

    AwayMode(AppModel& hub, Services services, const Clock& clock, dispatch::Queues queues);
    ~AwayMode();

    // The start button.
    void start();
    // The tick's step, before the target choice.
    void watch();
    // `finished`: the app is done (the watch); false: the user stopped away mode.
    void end(bool finished);
    // Sends newly busy other processes to background priority, on the hub's boost lane.
    void backgroundOthers();
    // On the boost lane: gives every process it holds its normal priority back, what an
    // earlier end could not give back included; the answer notes what still stays held.
    dispatch::Lane::Answer releaseAll();
    // The processes the last end could not give back, each name once.
    const QStringList& stillHeldNames() const { return stillHeldNames_; }
    // The sound, and the notice that the app is done; `body` says how the Mac was left.
    void notifyDone(const QString& body);
    // At quit: the processes it sent to the background get their normal priority back.
    void restoreAtQuit();
    // How many processes it holds in the background, as its last work on the lane found.
    std::size_t heldCount() const { return heldCount_; }
    // Whether anything else is held for the app (its own holds or the boost's), as the lane
    // work last found: the share of the Mac is claimed only then.
    bool holdsOthers() const { return heldCount_ > 0 || boostHolds_; }

private:
    friend struct test::AppModelAccess;
    // Away mode proper, once its boost runs.
    void begin();

    AppModel& hub_;
    // What it holds is recorded here, by the lane work that moves the processes, and read by
    // the lane work that gives them back: an end queued behind a hold gives back what that
    // hold moved, whether or not its answer has run. Like `names_`, touched only by lane work,
    // by a lane job being prepared (between jobs), and at quit once the lane is closed.
    std::unique_ptr<ProcessChanges> changes_;
    std::map<PID, QString> names_;  // the held processes' names
    SystemSound& sound_;
    LocalNotifications& notices_;
    MachineSleep& sleep_;
    const Clock& clock_;
    dispatch::Queues queues_;

    QString appName_;  // the target's name at start, used in every message
    // On the main thread, as the lane work last reported them.
    std::size_t heldCount_ = 0;
    bool boostHolds_ = false;  // the boost under away mode held something back
    QStringList stillHeldNames_;  // what the last end could not give back; tried again by each later end
    std::optional<QDateTime> idleSince_;
    bool wasBusy_ = false;  // the app has been seen busy since the start
};

} // namespace tavimo
