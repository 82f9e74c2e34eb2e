/*
 * Drives SmartGuard one tick at a time with a made-up process list, memory figures and a clock the
 * test advances, then reads back its log, notices and forecast. A test first fills the process
 * list with run(), then calls tick() for music matters, or check() and climbTo() for memory. The
 * guard skips memory checks that come too soon, so time has to move between them. State carries
 * over from tick to tick within a fixture, which makes the order of the calls part of what is
 * tested.
 */
#include "boost/GuardFixture.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

struct GuardTestFixture : GuardFixture {
    // The processor share goes into the list handed to each tick, while the memory is set on the
    // source's entry for the same pid. Taking a process out of the list therefore leaves its
    // source entry behind.
    void run(std::int32_t pid, const QString& name, double cpu, std::uint64_t memory = 0) {
        source.add(pid, "/x/" + name.toUtf8()).info->residentBytes = memory;
        processes.push_back({pid, name, cpu, 1});
    }
    void tick(const SystemSnapshot& system = SystemSnapshot::empty()) {
        guard->tick(processes, system, 8, {}, logger());
    }
    // One memory check 5 s after the last.
    void check(double used, double total = 4e9, std::uint64_t swap = 0, int pressure = 1) {
        SystemSnapshot s = SystemSnapshot::empty();
        s.memoryTotalBytes = std::uint64_t(total);
        s.memoryUsedBytes = std::uint64_t(used);
        s.swapUsedBytes = swap;
        s.memoryPressure = pressure;
        // Advanced before the tick, so two checks in a row are exactly 5 s apart and the gate
        // drops neither.
        clock.advance(5);
        tick(s);
    }
    // Six checks 5 s apart, climbing `perSecond` up to `last` bytes used.
    void climbTo(double last, double perSecond, double total = 4e9) {
        // Counts down so that the final check lands exactly on `last`: with 3.42e9 and 2e6 a
        // second the checks read 3.37e9, 3.38e9 and so on up to 3.42e9. Six samples are the fewest
        // that give a slope.
        for (int i = 5; i >= 0; --i) check(last - i * 5 * perSecond, total);
    }
};

} // namespace

TEST(SmartGuard, PerformanceModeSetting) {
    GuardTestFixture f;
    EXPECT_TRUE(f.guard->performanceEnabled()) << "on when nothing is stored";
    f.guard->setPerformanceEnabled(false);
    // A second guard sees the change, so the setter writes to the stored settings and not just to
    // its own object.
    EXPECT_FALSE(f.make()->performanceEnabled());
    f.defaults.setString(QStringLiteral("performanceMode"), QStringLiteral("off"));
    EXPECT_TRUE(f.make()->performanceEnabled()) << "not a Boolean counts as on";
}

TEST(SmartGuard, MusicApps) {
    // Letter case does not matter, but the words do: Logic Pro X counts while Logic alone does
    // not, and a music name followed by helper, crash, updater or agent is ruled out again.
    const std::pair<const char*, bool> cases[] = {
        {"Ableton Live 12 Suite", true}, {"ABLETON", true},         {"aBlEtOn", true},
        {"Logic Pro X", true},           {"Virtual DJ", true},      {"djay Pro AI", true},
        {"Ableton Helper", false},       {"Ableton CRASH reporter", false}, {"Traktor Updater", false},
        {"Serato Agent", false},         {"Safari", false},         {"Logic", false},
        {"REAPER", true},                {"Studio One 6", true},    {"GarageBand", true},
    };
    for (const auto& [name, music] : cases) EXPECT_EQ(SmartGuard::isMusicApp(name), music) << name;
    EXPECT_EQ(SmartGuard::appName(QStringLiteral("Ableton Live Helper (GPU)")), "Ableton Live");
    // Here letter case does matter: with a small h nothing is cut off.
    EXPECT_EQ(SmartGuard::appName(QStringLiteral("Safari helper")), "Safari helper");
}

TEST(SmartGuard, FollowsTheBusiestMusicApp) {
    GuardTestFixture f;
    // Has by far the largest share, to show that it is compared among music apps only.
    f.run(10, QStringLiteral("Safari"), 50);
    f.run(11, QStringLiteral("Traktor Pro 3"), 4);
    f.run(12, QStringLiteral("Mixxx"), 4);
    f.tick();
    ASSERT_TRUE(f.guard->musicApp());
    EXPECT_EQ(f.guard->musicApp()->pid, 11) << "equal shares: the first in the list";
    EXPECT_TRUE(f.guard->isProtectingMusic());
    EXPECT_EQ(f.log, QStringList{"music.note: Traktor Pro 3 open – Performance mode on"});

    // The same process with another share: nothing logged, the first sample kept.
    f.processes[1].cpuPercentOfMac = 9;
    f.tick();
    EXPECT_EQ(f.log.size(), 1);
    EXPECT_EQ(f.guard->musicApp()->cpuPercentOfMac, 4);

    // Traktor gone, Mixxx picked: only the opening of Mixxx.
    f.processes.erase(f.processes.begin() + 1);
    f.tick();
    EXPECT_EQ(f.log.last(), "music.note: Mixxx open – Performance mode on");
    EXPECT_EQ(f.log.size(), 2);

    f.processes.pop_back();
    f.tick();
    EXPECT_EQ(f.log.last(), "music.note: Mixxx closed – Performance mode off");
    EXPECT_FALSE(f.guard->musicApp());
}

TEST(SmartGuard, WithPerformanceModeOffTheMusicAppIsFollowedSilently) {
    GuardTestFixture f;
    f.guard->setPerformanceEnabled(false);
    f.run(11, QStringLiteral("Bitwig Studio"), 4);
    f.tick();
    EXPECT_EQ(f.guard->musicApp()->pid, 11);
    // Following and protecting are separate: the app is known, but protection also needs the
    // setting.
    EXPECT_FALSE(f.guard->isProtectingMusic());
    f.processes.clear();
    f.tick();
    EXPECT_FALSE(f.guard->musicApp());
    EXPECT_TRUE(f.log.isEmpty());
}

// Checks run on the first tick and then on the first tick at least 5 s after the last.
TEST(SmartGuard, FiveSecondGate) {
    GuardTestFixture f;
    // The snapshot needs a memory total, because a check without one adds nothing to the history
    // counted here.
    SystemSnapshot s = SystemSnapshot::empty(16 * kGiB);
    std::vector<int> checkedAt;
    for (int second = 0; second <= 12; ++second) {
        // A check shows as growth of the history, so the sizes before and after the tick tell
        // whether one ran.
        const std::size_t before = f.guard->memoryHistory().size();
        f.tick(s);
        if (f.guard->memoryHistory().size() > before) checkedAt.push_back(second);
        f.clock.advance(1);
    }
    EXPECT_EQ(checkedAt, (std::vector<int>{0, 5, 10}));
    f.clock.advance(2);  // 15 s: a check
    f.tick(s);
    f.clock.advance(4.9);
    const std::size_t before = f.guard->memoryHistory().size();
    f.tick(s);
    EXPECT_EQ(f.guard->memoryHistory().size(), before) << "4.9 s after the last check";
}

// 85.5 % of 4 GB used, climbing 2 MB a second: full (at 97 %) in 3.83 minutes.
TEST(SmartGuard, ForecastOfTheWorkedExample) {
    GuardTestFixture f;
    f.run(10, QStringLiteral("Safari"), 5, kGiB);
    // Added to Safari, the name left once the Helper part is cut: 1 GiB and half a GiB make the
    // 1.5 GB shown. The texts say GB but count in units of 2^30 bytes, so Chat's 2 GiB reads as
    // 2.0 and not 2.1.
    f.run(11, QStringLiteral("Safari Helper (Renderer)"), 5, kGiB / 2);
    f.run(12, QStringLiteral("Mail"), 5, 700ull << 20);
    f.run(13, QStringLiteral("Chat"), 5, 2 * kGiB);
    f.run(14, QStringLiteral("unreadable"), 5);
    // Without its info the process has no memory figure; it is left out of the list and does not
    // hold up the forecast.
    f.source.entries[14].info.reset();
    f.climbTo(3.42e9, 2e6);
    EXPECT_EQ(f.guard->memoryTrendText(), "Memory 85% · full in ~4 min");
    ASSERT_TRUE(f.guard->memoryForecast());
    const SmartGuard::MemoryForecast expected{"Memory full in ~4 min", "85% full and filling. Close something now.",
                                              {"Chat – 2.0 GB", "Safari – 1.5 GB", "Mail – 0.7 GB"}, false};
    EXPECT_EQ(*f.guard->memoryForecast(), expected);
    ASSERT_EQ(f.notices.posted.size(), 1u);
    EXPECT_EQ(f.notices.posted[0].title, "Memory full in ~4 min");
    EXPECT_EQ(f.notices.posted[0].body, "Chat – 2.0 GB, Safari – 1.5 GB, Mail – 0.7 GB");
    EXPECT_EQ(f.notices.posted[0].sound, NoticeSound::standard);
    EXPECT_FALSE(f.notices.posted[0].identifier.isEmpty());
}

TEST(SmartGuard, FewerThanSixSamplesGiveNoSlope) {
    GuardTestFixture f;
    // The same climb of 2 MB a second with five samples: the trend says steady for want of one
    // more.
    for (int i = 4; i >= 0; --i) f.check(3.42e9 - i * 5 * 2e6);
    EXPECT_EQ(f.guard->memoryTrendText(), "Memory 85% · steady");
    EXPECT_FALSE(f.guard->memoryForecast());
}

TEST(SmartGuard, LessThanAMinuteLeft) {
    GuardTestFixture f;
    f.climbTo(3.844e9, 2e6);  // 0.3 minutes to 97 %
    // 97 % of the total is 3.88e9, and the 36 MB left fill in 18 s. The trend shows these 0.3
    // minutes as 0, while the forecast's title is raised to 1.
    EXPECT_EQ(f.guard->memoryTrendText(), "Memory 96% · full in ~0 min");
    EXPECT_EQ(f.guard->memoryForecast()->title, "Memory full in ~1 min");
}

TEST(SmartGuard, UrgentEdges) {
    struct Case {
        const char* what;
        int pressure;
        std::uint64_t swapGrowth;
        bool urgent;
    };
    const Case cases[] = {
        {"critical pressure", 4, 0, true},
        {"warning pressure alone", 2, 0, false},
        {"swap grown by exactly 1 GiB", 1, kGiB, false},
        {"swap grown by one byte more", 1, kGiB + 1, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since swap figures and forecasts of the one before would
        // carry over.
        GuardTestFixture f;
        f.check(3.68e9, 4e9, 0, c.pressure);  // 92 % used, not climbing
        // Growth is measured against the check before, which had no swap, and has to exceed 1 GiB.
        f.check(3.68e9, 4e9, c.swapGrowth, c.pressure);
        EXPECT_EQ(f.guard->memoryForecast().has_value(), c.urgent) << c.what;
        if (!c.urgent) continue;
        EXPECT_EQ(f.guard->memoryForecast()->title, "Memory is full") << c.what;
        EXPECT_EQ(f.guard->memoryForecast()->detail, "The Mac is swapping to disk. Quit something below.");
        EXPECT_TRUE(f.guard->memoryForecast()->urgent);
    }
}

// The card keeps a forecast's first wording while its title stays; notices come at most
// every 900 s, each with the fresh list; a forecast with another title replaces the card's.
TEST(SmartGuard, NoticesAndTheCardOverTime) {
    GuardTestFixture f;
    f.run(10, QStringLiteral("Safari"), 5, kGiB);
    f.check(2e9, 4e9, 0, 4);
    ASSERT_EQ(f.notices.posted.size(), 1u);
    EXPECT_EQ(f.notices.posted[0].body, "Safari – 1.0 GB");

    f.source.entries[10].info->residentBytes = 3 * kGiB;
    f.clock.advance(895);  // the next check is exactly 900 s after the notice
    // Exactly 900 s is not enough. Counted from the start, the first notice goes out at 5 s, this
    // check at 905 s posts nothing, and the next one at 910 s does.
    f.check(2e9, 4e9, 0, 4);
    EXPECT_EQ(f.notices.posted.size(), 1u);
    EXPECT_EQ(f.guard->memoryForecast()->topApps, QStringList{"Safari – 1.0 GB"});
    f.check(2e9, 4e9, 0, 4);
    ASSERT_EQ(f.notices.posted.size(), 2u);
    EXPECT_EQ(f.notices.posted[1].body, "Safari – 3.0 GB");
    EXPECT_EQ(f.guard->memoryForecast()->topApps, QStringList{"Safari – 1.0 GB"});

    // Memory settles: the forecast goes.
    f.check(2e9);
    EXPECT_FALSE(f.guard->memoryForecast());
    EXPECT_EQ(f.guard->memoryTrendText(), "Memory 50% · steady");
}

TEST(SmartGuard, ForecastsWithOtherMinutesReplaceEachOther) {
    GuardTestFixture f;
    f.climbTo(3.42e9, 2e6);
    EXPECT_EQ(f.guard->memoryForecast()->title, "Memory full in ~4 min");
    // Now 3.62e9 bytes, or 90.5 %. The title changes at once, but the limit on notices counts time
    // and not titles, so 5 s after the first notice no second one goes out.
    f.check(3.42e9 + 5 * 2e6 * 20);  // a jump: fewer minutes left
    EXPECT_NE(f.guard->memoryForecast()->title, "Memory full in ~4 min");
    EXPECT_EQ(f.notices.posted.size(), 1u);
}

TEST(SmartGuard, NoticesAreSilentWhileMusicIsProtected) {
    GuardTestFixture f;
    f.run(11, QStringLiteral("Serato DJ Pro"), 4);
    // The music app is first seen in the very tick that posts the notice, so the guard has to
    // settle the music state before it checks the memory.
    f.check(2e9, 4e9, 0, 4);
    ASSERT_EQ(f.notices.posted.size(), 1u);
    EXPECT_EQ(f.notices.posted[0].sound, NoticeSound::none);
}

TEST(SmartGuard, NoTotalMemoryChangesNothing) {
    GuardTestFixture f;
    // With a total of 0 there is no share to work out, so the check ends without a sample or a
    // trend text.
    f.check(3e9, 0);
    EXPECT_TRUE(f.guard->memoryHistory().empty());
    EXPECT_TRUE(f.guard->memoryTrendText().isEmpty());
}
