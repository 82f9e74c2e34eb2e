#include "support/AppModelFixture.h"
#include "support/HeldQueues.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// A hub 30 s after the machine started, whose learner has seen Dropbox and Teams heavy
// at two earlier start-ups; Dropbox, Teams and Editor run, Teams and Editor with windows.
struct StartupHub : AppModelFixture {
    std::unique_ptr<MacLearning> learner;
    std::unique_ptr<AppModel> model;

    // `held`: the hub's background work and hand-offs wait there until the test runs them.
    explicit StartupHub(HeldQueues* held = nullptr) {
        MacLearningStore store;
        for (const char* name : {"Dropbox", "Teams"})
            store.startupApps.insert(QString(name).toLower(), StartupAppRecord{name, 2, 90});
        defaults.setData(QString::fromLatin1(MacLearning::storeKey), store.encoded());
        learner = std::make_unique<MacLearning>(&defaults, clock,
                                                MacLearning::StartupServices{&boot, &control, processes.own, &processes});
        boot.boot = clock.now().toMSecsSinceEpoch() / 1000.0 - 30;
        processes.add(10, "/x/Dropbox");
        processes.add(11, "/x/Teams");
        processes.add(12, "/x/Editor");
        apps.run(11);
        apps.run(12);
        AppModel::Setup s = setup();
        s.learning = learner.get();
        if (held) {
            const dispatch::Queues queues = held->queues();
            s.queues.background = queues.background;
            s.queues.main = queues.main;
            s.queues.lane = queues.lane;
        }
        model = std::make_unique<AppModel>(std::move(s));
        model->tick();
    }
    void tickAfter(double seconds) {
        clock.advance(seconds);
        model->tick();
    }
};

} // namespace

TEST(StartupLearning, NoteThenCalmingThatABoostEnds) {
    StartupHub h;
    h.model->startupNote();
    ASSERT_FALSE(h.model->activity().empty());
    EXPECT_EQ(h.model->activity().front().text,
              "macOS just started – running 2 login apps in the background until your Mac is ready");
    EXPECT_EQ(h.model->activity().front().icon, "brain.head.profile");

    // Teams is the last app the user brought forward: left alone.
    h.apps.activate(RunningApp{11, true, std::nullopt, std::nullopt});
    h.tickAfter(1);
    EXPECT_EQ(h.control.background, (std::set<std::int32_t>{10}));
    EXPECT_EQ(h.learner->restartSummary().calmingNow, QStringList{"Dropbox"});

    h.model->setAiActive(true);
    h.tickAfter(1);
    EXPECT_TRUE(h.control.background.empty()) << "a boost releases the calmed apps";
    h.model->setAiActive(false);
    h.tickAfter(1);
    EXPECT_TRUE(h.control.background.empty()) << "and nothing is calmed for the rest of this start-up";
}

TEST(StartupLearning, QuitReleasesTheCalmedAppsBeforeSaving) {
    StartupHub h;
    h.model->startupNote();
    h.tickAfter(1);
    ASSERT_EQ(h.control.background, (std::set<std::int32_t>{10, 11}));
    h.model->restoreAll();
    EXPECT_TRUE(h.control.background.empty());
    EXPECT_TRUE(h.learner->watch()->calmOff);
}

// The tick that calms and the one that lets go return before any process is moved: the
// moves wait on the boost lane, and the calm is recorded once they have run. Meanwhile a
// tick leaves the watch alone.
TEST(StartupLearning, CalmingAndReleasingWaitOnTheBoostLane) {
    HeldQueues queues;
    StartupHub h(&queues);
    queues.drain();
    h.model->startupNote();

    h.tickAfter(1);
    EXPECT_TRUE(h.control.changes.empty()) << "no process moved on the main thread";
    EXPECT_TRUE(h.learner->watch()->calmed.empty());
    EXPECT_TRUE(h.model->boostWorking());
    h.tickAfter(1);
    EXPECT_EQ(queues.background.size(), 1u) << "one calming at a time";
    queues.runBackground();
    EXPECT_EQ(h.control.background, (std::set<std::int32_t>{10, 11}));
    EXPECT_TRUE(h.learner->watch()->calmed.empty()) << "recorded on the main thread";
    ASSERT_EQ(queues.main.size(), 1u);
    queues.runMain();
    EXPECT_EQ(h.learner->restartSummary().calmingNow, (QStringList{"Dropbox", "Teams"}));
    EXPECT_FALSE(h.model->boostWorking());

    h.model->setAiActive(true);
    const std::size_t moved = h.control.changes.size();
    h.tickAfter(1);
    EXPECT_EQ(h.control.changes.size(), moved) << "the release waits on the lane too";
    EXPECT_TRUE(h.learner->watch()->calmOff);
    queues.drain();
    EXPECT_TRUE(h.control.background.empty());
}

// A quit while a calming's answer has not come back still releases what it calmed.
TEST(StartupLearning, QuitBeforeTheCalmAnswersReleasesIt) {
    HeldQueues queues;
    StartupHub h(&queues);
    queues.drain();
    h.model->startupNote();
    h.tickAfter(1);
    queues.runBackground();
    ASSERT_EQ(h.control.background, (std::set<std::int32_t>{10, 11}));
    h.model->restoreAll();
    EXPECT_TRUE(h.control.background.empty());
}
