#include "app/BoostHub.h"
#include "boost/MacLearningStore.h"
#include "support/LaneMoment.h"

#include <gtest/gtest.h>

// Each way a boost ends, pressed (or brought about by the tick) while each kind of work is on
// the boost lane: still queued, running, done with its answer not yet run, or answered. Once
// the lane has drained, nothing any of that work changed may stay changed, and no line may
// have said "back to normal" while something was.

// Named, not anonymous: the test folder is built as one unit, where other files use these names.
namespace tavimo::test::ending_race {

using PID = AppModel::PID;

constexpr PID kEditor = 300;
constexpr PID kMail = 301;
constexpr PID kChat = 310;
constexpr PID kDropbox = 10;

// Whose boost the ending ends; startup calming runs while nothing is boosted.
enum class Owner { manual, away, autopilot, none };
enum class Job { boost, awayHold, calming, bottleneckHold, reboost };
using State = LaneMoment;

const char* jobName(Job job) {
    switch (job) {
    case Job::boost: return "boost";
    case Job::awayHold: return "awayHold";
    case Job::calming: return "calming";
    case Job::bottleneckHold: return "bottleneckHold";
    case Job::reboost: return "autopilotReboost";
    }
    return "";
}

const char* stateName(State state) { return laneMomentName(state); }

// The learner of a machine that started 30 s ago, which saw Dropbox heavy at two earlier start-ups.
void startupLearner(BoostHub& h) {
    MacLearningStore store;
    store.startupApps.insert(QStringLiteral("dropbox"), StartupAppRecord{QStringLiteral("Dropbox"), 2, 90});
    h.defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());
    h.boot.boot = h.clock.now().toMSecsSinceEpoch() / 1000.0 - 30;
    h.learner = std::make_unique<MacLearning>(
        &h.defaults, h.clock, MacLearning::StartupServices{&h.boot, &h.control, h.processes.own, &h.processes});
}

// Editor is the user's app; Mail is busy enough for every boost to hold it back, Chat too
// little for a boost but enough for away mode.
struct RaceHub : BoostHub {
    HeldQueues& queues;
    // Each line that said all is back while something was not, with what was not.
    QStringList untrue;
    std::int64_t checkedId = 0;
    QStringList checkedSteps;
    QMetaObject::Connection watch;

    RaceHub(HeldQueues& held, Owner owner)
        : BoostHub(8, &held, [owner](BoostHub& h) { if (owner == Owner::none) startupLearner(h); }), queues(held) {
        queues.drain();
        // A boost and away mode may each hold the same process; each undo is its own.
        control.undoAlwaysWorks = true;
        run(kMail, QStringLiteral("Mail"), 10);
        watch = QObject::connect(model.get(), &AppModel::changed, [this] { checkLines(); });
    }
    ~RaceHub() { QObject::disconnect(watch); }

    // What stays changed: processes in the background or at another nice value, keep-awake processes.
    QStringList changedNow() const {
        QStringList out;
        for (const PID pid : control.background) out << QStringLiteral("%1 in the background").arg(pid);
        for (const auto& [pid, value] : control.nice)
            if (value != 0) out << QStringLiteral("%1 at nice %2").arg(pid).arg(value);
        for (const PID pid : control.alive)
            if (pid >= 9000) out << QStringLiteral("keep-awake %1 runs").arg(pid);
        return out;
    }

    void checkLines() {
        const std::vector<ActivityEvent>& events = model->activity();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->id <= checkedId) continue;
            checkedId = it->id;
            if (it->text.contains(QStringLiteral("back to normal"), Qt::CaseInsensitive) && !changedNow().isEmpty())
                untrue << it->text + QStringLiteral(" while ") + changedNow().join(QStringLiteral(", "));
        }
        const QStringList steps = model->aiLog();
        if (steps == checkedSteps) return;
        checkedSteps = steps;
        if (steps.contains(QStringLiteral("✓ Back to normal")) && !changedNow().isEmpty())
            untrue << QStringLiteral("✓ Back to normal while ") + changedNow().join(QStringLiteral(", "));
    }

    void frontEditor(double cpu) {
        run(kEditor, QStringLiteral("Editor"), cpu, true);
        apps.activate(RunningApp{kEditor, true, std::nullopt, std::nullopt});
    }
    void tickDrained(double seconds) {
        tickAfter(seconds);
        queues.drain();
    }
    // The upkeep's work (every 5 s) holds the lane for the rest of its tick, never for two ticks in a row.
    void tickTwice(double seconds) {
        tickDrained(seconds);
        tickDrained(0.5);
    }
    int linesStartingWith(const QString& start) const {
        int n = 0;
        for (const ActivityEvent& e : model->activity()) n += e.text.startsWith(start);
        return n;
    }
};

// Hands in the work that starts the owner's boost, and leaves it on the lane.
void handInBoost(RaceHub& h, Owner owner) {
    switch (owner) {
    case Owner::manual:
        h.frontEditor(1);
        h.hub().boostNow();
        break;
    case Owner::away:
        h.frontEditor(50);
        h.hub().startAwayMode();
        break;
    case Owner::autopilot: {
        // Busy on 2 cores, boosted after its 5 busy seconds; quiet only after 30 s.
        MacProfile profile;
        profile.busyCores = 1.6;
        profile.busySeconds = 5;
        profile.quietSeconds = 30;
        h.hub().setMacProfile(profile);
        h.frontEditor(25);
        for (int i = 0; i < 10 && h.queues.background.empty(); ++i) h.tickAfter(1);
        break;
    }
    case Owner::none: break;
    }
}

void startBoost(RaceHub& h, Owner owner) {
    handInBoost(h, owner);
    h.queues.drain();
}

// Hands in one job of `job`'s kind for `owner`'s boost and leaves it on the lane.
void handIn(RaceHub& h, Owner owner, Job job) {
    switch (job) {
    case Job::boost: handInBoost(h, owner); break;
    case Job::awayHold:
        startBoost(h, owner);
        h.run(kChat, QStringLiteral("Chat"), 1);
        h.tickAfter(1);
        break;
    case Job::calming:
        h.hub().setAutopilot(false);
        h.hub().startupNote();
        h.run(kDropbox, QStringLiteral("Dropbox"), 5);
        h.tickAfter(1);
        break;
    case Job::bottleneckHold: {
        // Away mode holds Chat at 1 %, a boost does not; at 3 % the bottleneck's hold takes it.
        h.run(kChat, QStringLiteral("Chat"), 1);
        startBoost(h, owner);
        SystemSnapshot busy = SystemSnapshot::empty();
        busy.cpuPercent = 95;
        h.hub().nextSystem = busy;
        // The 10 s the bottleneck must last; the upkeep runs in the last of these ticks, not in the next.
        h.tickDrained(1);
        h.tickDrained(1);
        h.tickDrained(10);
        h.setCPU(kChat, 3);
        h.tickAfter(0.5);
        ASSERT_EQ(h.hub().bottleneck(), Bottleneck::cpu);
        break;
    }
    case Job::reboost: {
        startBoost(h, owner);
        AIOptions options = h.hub().aiOptions();
        options.keepAwake = false;
        h.hub().setAiOptions(options);
        break;
    }
    }
}

struct Ending {
    const char* name;
    // The click, or what brings the tick to end the boost.
    std::function<void(RaceHub&)> press;
    // The ticks that follow once the lane is free, where a tick ends it.
    std::function<void(RaceHub&)> after = [](RaceHub&) {};
};

const Ending kTurnOff{"TurnOffBoost", [](RaceHub& h) { h.hub().turnBoostOff(); }};
const Ending kAppQuit{"BoostedAppQuit",
                      [](RaceHub& h) {
                          h.quit(kEditor);
                          h.tickAfter(1);
                      },
                      [](RaceHub& h) { h.tickTwice(1); }};
const Ending kAutoOff{"AutomaticBoostOff",
                      [](RaceHub& h) {
                          h.tickAfter(1);
                          h.tickAfter(120);
                      },
                      [](RaceHub& h) {
                          h.tickTwice(1);
                          h.tickTwice(120);
                      }};
const Ending kStop{"StopAwayMode", [](RaceHub& h) { h.hub().endAwayMode(false); }};
const Ending kAwayFinished{"AwayModeFinished", kAppQuit.press, kAppQuit.after};
const Ending kAutopilotOff{"AutopilotOff", [](RaceHub& h) { h.hub().setAutopilot(false); }};
const Ending kQuit{"Quit", [](RaceHub& h) { h.hub().restoreAll(); }};

const char* const kRefused =
    "Turn off Boost is disabled and refuses while boost work runs on the lane; it acts once the lane is free";
const char* const kQuitWaits =
    "quit closes the lane only once a running job has ended, so it meets that job done: the 'done' case";
const char* const kNothingBoosted = "calming runs only while nothing is boosted: this ending has nothing to end then";

struct Row {
    const Ending* ending;
    Job job;
    Owner owner;
    // The line that says all is back; empty: the ending says none.
    QString backToNormal;
    // Why this ending never meets this job (in any state, or while the job is not yet answered,
    // or while it runs); none: it can.
    const char* never = nullptr;
    const char* notBeforeAnswer = nullptr;
    const char* notWhileRunning = nullptr;
};

const QString kBoostOff = QStringLiteral("Boost off – back to normal");
const QString kQuitLine = QStringLiteral("The boosted app quit – back to normal");
const QString kAutoOffLine = QStringLiteral("Editor did nothing heavy for 2 minutes – Boost turned off, back to normal");
const QString kStopped = QStringLiteral("Away mode stopped – back to normal");
const QString kFinished = QStringLiteral("Editor finished – away mode ended, back to normal");
const QString kAutopilotOffLine = QStringLiteral("Autopilot turned off – back to normal");

const std::vector<Row> kRows = {
    {&kTurnOff, Job::boost, Owner::manual, kBoostOff, nullptr,
     "Turn off Boost shows once the boost has answered: until then the button reads Boost and waits"},
    {&kTurnOff, Job::awayHold, Owner::away, kStopped, nullptr, kRefused},
    {&kTurnOff, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kTurnOff, Job::bottleneckHold, Owner::manual, kBoostOff, nullptr, kRefused},
    {&kTurnOff, Job::reboost, Owner::autopilot, QStringLiteral("You turned Boost off – back to normal"), nullptr, kRefused},

    {&kAppQuit, Job::boost, Owner::manual, kQuitLine},
    {&kAppQuit, Job::awayHold, Owner::away, {}, "away mode's app quitting is away mode's own end (AwayModeFinished)"},
    {&kAppQuit, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kAppQuit, Job::bottleneckHold, Owner::manual, kQuitLine},
    {&kAppQuit, Job::reboost, Owner::autopilot, QStringLiteral("Editor quit – back to normal")},

    {&kAutoOff, Job::boost, Owner::manual, kAutoOffLine},
    {&kAutoOff, Job::awayHold, Owner::away, {}, "the automatic Boost-off leaves away mode's boost alone"},
    {&kAutoOff, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kAutoOff, Job::bottleneckHold, Owner::manual, kAutoOffLine},
    {&kAutoOff, Job::reboost, Owner::autopilot, {}, "the automatic Boost-off ends the manual boost only"},

    {&kStop, Job::boost, Owner::away, {},
     "Stop shows once away mode is on, which its boost's answer turns on"},
    {&kStop, Job::awayHold, Owner::away, kStopped},
    {&kStop, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kStop, Job::bottleneckHold, Owner::away, kStopped},
    {&kStop, Job::reboost, Owner::autopilot, {}, "Autopilot boosts nothing while away mode runs"},

    {&kAwayFinished, Job::boost, Owner::away, kFinished},
    {&kAwayFinished, Job::awayHold, Owner::away, kFinished},
    {&kAwayFinished, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kAwayFinished, Job::bottleneckHold, Owner::away, kFinished},
    {&kAwayFinished, Job::reboost, Owner::autopilot, {}, "Autopilot boosts nothing while away mode runs"},

    {&kAutopilotOff, Job::boost, Owner::autopilot, kAutopilotOffLine},
    {&kAutopilotOff, Job::awayHold, Owner::away, {}, "Autopilot boosts nothing while away mode runs"},
    {&kAutopilotOff, Job::calming, Owner::none, {}, kNothingBoosted},
    {&kAutopilotOff, Job::bottleneckHold, Owner::autopilot, kAutopilotOffLine},
    {&kAutopilotOff, Job::reboost, Owner::autopilot, kAutopilotOffLine},

    {&kQuit, Job::boost, Owner::manual, {}, nullptr, nullptr, kQuitWaits},
    {&kQuit, Job::awayHold, Owner::away, {}, nullptr, nullptr, kQuitWaits},
    {&kQuit, Job::calming, Owner::none, {}, nullptr, nullptr, kQuitWaits},
    {&kQuit, Job::bottleneckHold, Owner::manual, {}, nullptr, nullptr, kQuitWaits},
    {&kQuit, Job::reboost, Owner::autopilot, {}, nullptr, nullptr, kQuitWaits},
};

struct Case {
    const Row* row;
    State state;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.row->ending->name << " while " << jobName(c.row->job) << " is " << stateName(c.state);
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Row& row : kRows)
        for (const State state : {State::queued, State::running, State::done, State::answered})
            cases.push_back({&row, state});
    return cases;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.row->ending->name) + "_" + jobName(info.param.row->job) + "_" +
           stateName(info.param.state);
}

class EndingRace : public testing::TestWithParam<Case> {};

TEST_P(EndingRace, GivesBackAllThatWorkOnTheLaneHoldsAndSaysBackToNormalOnlyWhenItIs) {
    const Row& row = *GetParam().row;
    const State state = GetParam().state;
    if (row.never) GTEST_SKIP() << row.never;
    if (row.notBeforeAnswer && state != State::answered) GTEST_SKIP() << row.notBeforeAnswer;
    if (row.notWhileRunning && state == State::running) GTEST_SKIP() << row.notWhileRunning;

    HeldQueues queues;
    RaceHub h(queues, row.owner);
    handIn(h, row.owner, row.job);
    ASSERT_EQ(queues.background.size(), 1u) << "the job waits on the lane";
    ASSERT_TRUE(queues.main.empty());

    ASSERT_NO_FATAL_FAILURE(actAt(state, queues, h.control, [&] { row.ending->press(h); }));
    queues.drain();
    row.ending->after(h);
    queues.drain();

    EXPECT_TRUE(h.changedNow().isEmpty())
        << "still changed: " << h.changedNow().join(", ").toStdString() << "; log: " << h.logTexts().join(" | ").toStdString();
    EXPECT_TRUE(h.untrue.isEmpty()) << h.untrue.join(" | ").toStdString();
    if (!row.backToNormal.isEmpty()) {
        EXPECT_EQ(h.linesStartingWith(row.backToNormal), 1) << h.logTexts().join(" | ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EachEndingEachJob, EndingRace, testing::ValuesIn(allCases()), caseName);

} // namespace tavimo::test::ending_race
