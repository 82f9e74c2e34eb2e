#include "app/BoostHub.h"
#include "app/TargetChoice.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

QList<int> candidatePIDs(const AppModel& m) {
    QList<int> pids;
    for (const ProcessSample& s : m.aiCandidates()) pids << s.pid;
    return pids;
}

} // namespace

// Which processes may become the target, on an 8-core machine (two cores = 25 %).
TEST(TargetChoice, Candidates) {
    struct Case {
        const char* name;
        double cpu;
        bool window;
        std::optional<double> gpu;
        bool candidate;
    };
    const std::vector<Case> cases = {
        {"ollama", 0, false, std::nullopt, true},      // a known AI kind, idle and windowless
        {"Firefox", 1, true, 35, true},                 // a regular app busy on the GPU
        {"gpu-daemon", 1, false, 35, false},            // the same GPU use without a window
        {"Firefox", 0, true, 29.9, false},
        {"Editor", 25, true, std::nullopt, true},       // exactly two cores
        {"Editor", 24.9, true, std::nullopt, false},
        {"Editor", 90, false, std::nullopt, false},     // busy, but no app of the desktop
        {"WindowServer", 90, true, 90, false},          // protected
        {"My ScreenSaver", 90, true, std::nullopt, false},
        {"Live Wallpaper", 90, true, std::nullopt, false},
        {"coreaudio-helper", 90, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        BoostHub h;
        h.run(50, QString::fromUtf8(c.name), c.cpu, c.window);
        if (c.gpu) h.hub().nextGPUClients = {{50, QString::fromUtf8(c.name), c.gpu}};
        h.hub().tick();
        EXPECT_EQ(candidatePIDs(h.hub()), c.candidate ? QList<int>{50} : QList<int>{}) << c.name << " " << c.cpu;
        EXPECT_EQ(h.hub().aiTargetPID(), c.candidate ? std::optional<int>(50) : std::nullopt) << c.name;
    }
}

// A root service named python3 (an AI kind) is none of the user's apps: it is never offered
// or picked, busy or not. An app running as root keeps choosing among every process.
TEST(TargetChoice, OnlyTheUsersOwnProcessesAreCandidates) {
    struct Case {
        const char* what;
        std::uint32_t appUser;
        std::uint32_t owner;
        bool candidate;
    };
    const Case cases[] = {
        {"the user's", 1000, 1000, true},
        {"root's", 1000, 0, false},
        {"another user's", 1000, 1001, false},
        {"root's, the app running as root", 0, 0, true},
    };
    for (const Case& c : cases) {
        AppModelFixture f;
        f.processes.user = c.appUser;
        f.processes.add(50, "/usr/bin/python3", 0).owner = c.owner;
        f.processes.add(51, "/usr/bin/Editor", 0).owner = c.owner;
        f.apps.run(51);
        const std::unique_ptr<AppModel> m = f.make();
        f.clock.advance(1);
        f.processes.setCPU(51, 4'000'000'000ull);  // every core of the 4 for the second: busy
        m->tick();
        QList<int> expected;
        if (c.candidate) expected = {51, 50};
        EXPECT_EQ(candidatePIDs(*m), expected) << c.what;
        EXPECT_EQ(m->targetChoices().size(), std::size_t(expected.size())) << c.what;
        EXPECT_EQ(m->aiTargetPID(), c.candidate ? std::optional<int>(51) : std::nullopt) << c.what;
    }
}

TEST(TargetChoice, OneCoreMachineHasNoBusyCandidates) {
    BoostHub h(1);
    h.run(50, QStringLiteral("Editor"), 100, true);
    h.hub().tick();
    EXPECT_TRUE(h.hub().aiCandidates().empty());
}

TEST(TargetChoice, HelpersCountIntoTheirAppsRank) {
    BoostHub h;
    h.run(12, QStringLiteral("Game"), 45, true);
    h.run(10, QStringLiteral("Editor"), 30, true);
    h.run(11, QStringLiteral("Editor Worker"), 30, true, 10);
    h.hub().tick();
    EXPECT_EQ(candidatePIDs(h.hub()), (QList<int>{12, 10, 11}));
    EXPECT_EQ(h.hub().aiTargetPID(), 10) << "60 against 45; the helper never competes";
    EXPECT_FALSE(h.hub().aiTargetIsManual());
    EXPECT_EQ(h.hub().targetPIDs(), (std::vector<int>{10, 11}));
}

TEST(TargetChoice, EqualRanksKeepTheFirstListed) {
    BoostHub h;
    h.run(20, QStringLiteral("Editor"), 40, true);
    h.run(21, QStringLiteral("Game"), 40, true);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 20);
}

// An automatic target gives way only to a candidate ranked more than 5 higher.
TEST(TargetChoice, SwitchMargin) {
    BoostHub h;
    h.run(20, QStringLiteral("Editor"), 40, true);
    h.hub().tick();
    ASSERT_EQ(h.hub().aiTargetPID(), 20);
    h.run(21, QStringLiteral("Game"), 45, true);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 20);
    h.setCPU(21, 45.1);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 21);
}

TEST(TargetChoice, LearnedBonusFromACPUScoreOf5) {
    BoostHub h;
    for (int i = 0; i < 4; ++i) h.learning.notePicked(QStringLiteral("Editor"));  // score 12, counted as 6
    TargetChoice choice(h.hub(), h.apps, h.learning);
    h.run(30, QStringLiteral("Editor"), 4.9, true);
    h.run(31, QStringLiteral("Editor"), 5.0, true);
    h.hub().tick();
    EXPECT_DOUBLE_EQ(choice.rank({30, QStringLiteral("Editor"), 4.9, 1}), 4.9);
    EXPECT_DOUBLE_EQ(choice.rank({31, QStringLiteral("Editor"), 5.0, 1}), 20.0);
    EXPECT_DOUBLE_EQ(choice.rank({31, QStringLiteral("Unknown"), 5.0, 1}), 5.0);
}

TEST(TargetChoice, ManualPickHeldUntilItsProcessQuits) {
    BoostHub h;
    h.run(40, QStringLiteral("Editor"), 1, true);
    h.run(41, QStringLiteral("Game"), 30, true);
    h.hub().tick();
    h.hub().chooseTarget(40);
    EXPECT_EQ(h.learning.score(QStringLiteral("Editor")), 3) << "the pick is learned";
    h.setCPU(41, 95);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 40);
    EXPECT_TRUE(h.hub().aiTargetIsManual());
    // The picked app is listed first while it is no candidate itself.
    ASSERT_FALSE(h.hub().targetChoices().empty());
    EXPECT_EQ(h.hub().targetChoices().front().pid, 40);

    h.quit(40);
    h.hub().tick();
    EXPECT_EQ(h.hub().aiTargetPID(), 41) << "chosen automatically again in the same tick";
    EXPECT_FALSE(h.hub().aiTargetIsManual());
}

TEST(TargetChoice, PickingAutomaticallyChoosesAtOnce) {
    BoostHub h;
    h.run(40, QStringLiteral("Editor"), 1, true);
    h.run(41, QStringLiteral("Game"), 30, true);
    h.hub().tick();
    h.hub().chooseTarget(40);
    h.hub().chooseTarget(std::nullopt);
    EXPECT_EQ(h.hub().aiTargetPID(), 41);
    EXPECT_FALSE(h.hub().aiTargetIsManual());
}
