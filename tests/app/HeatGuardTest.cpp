/*
 * Drives the heat guard through whole model ticks, with a set temperature and a clock the test
 * moves on. A HeatHub starts with one busy app in front; a test then gets it boosted, sets the
 * heat and ticks. The guard must see heat for 5 s during a boost before it caps the app through a
 * CPULimiter, and from then on the cap no longer depends on that boost. Temperatures are only seen
 * by the next tick, so each setTemp must be followed by one before anything is checked.
 */
#include "app/BoostHub.h"
#include "boost/CPULimiter.h"

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

const QString kEditor = QStringLiteral("Editor");
constexpr double kBusy = 25;  // 2 of the 8 cores

// An Apple-silicon profile: the guard steps in at 100 °C and caps at 75, 60, then 45 %.
struct HeatHub : BoostHub {
    // The first tick lets the model see the app before a test starts, and the log is emptied
    // afterwards so that line checks and counts begin at zero.
    explicit HeatHub(QList<double> steps = {75, 60, 45}, bool laptop = false) {
        MacProfile profile;
        profile.isLaptop = laptop;
        profile.heatLimitC = 100;
        profile.heatSteps = std::move(steps);
        hub().setMacProfile(profile);
        run(300, kEditor, kBusy, true);
        hub().tick();
        hub().setActivity({});
    }
    // Sets both inputs at once: leaving out the state puts it back to nominal, so an earlier
    // serious state does not linger.
    void setTemp(std::optional<double> celsius, ThermalState state = ThermalState::nominal) {
        hub().thermal.cpuTemp = celsius;
        hub().thermal.state = state;
    }
    // Ticks once a second instead of jumping ahead, so waits that build up over several ticks pass
    // as they would in use.
    void ticksFor(int seconds) {
        for (int i = 0; i < seconds; ++i) tickAfter(1);
    }
    // Null while no process is being capped. Ask again after each tick, since the guard drops the
    // limiter when it lets go.
    const CPULimiter* limiter() { return AppModelAccess::heatGuard(hub()).limiter(); }
    // The newest line, or an empty string when the log is empty, as value() does not fail on a
    // missing index.
    QString firstLine() const { return logTexts().value(0); }
};

} // namespace

// A manual boost at 101 °C: capped after 5 s, one step lower a minute while the heat
// lasts, held at the lowest; 95 °C keeps the cap, 92 °C lifts it.
TEST(HeatGuard, CapsStepByStepAndLetsGoWhenCool) {
    HeatHub h;
    h.hub().boostNow();
    h.setTemp(101);
    // The first hot tick starts the count at 0 s, so the fifth stands at 4 s and the sixth reaches
    // the 5 s needed. That is why other tests use ticksFor(6) to start the guard.
    h.ticksFor(5);
    EXPECT_FALSE(h.hub().heatGuardActive()) << "hot for 4 s";
    h.tickAfter(1);
    ASSERT_TRUE(h.hub().heatGuardActive());
    EXPECT_EQ(h.firstLine(), "CPU 101 °C – cooling down: holding Editor to 75%");
    EXPECT_EQ(h.hub().activity().front().icon, "thermometer.sun.fill");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::warn);
    EXPECT_EQ(h.hub().heatCapPercent(), 75);
    ASSERT_TRUE(h.limiter());
    EXPECT_EQ(h.limiter()->pid(), 300);
    EXPECT_EQ(h.limiter()->limitPercent(), 75);
    EXPECT_EQ(h.hub().stats().coolDowns, 1);

    // The minute counts from the cap itself: 59 ticks later it is still 75, and the 60th brings
    // 60.
    h.ticksFor(59);
    EXPECT_EQ(h.hub().heatCapPercent(), 75);
    h.tickAfter(1);
    EXPECT_EQ(h.hub().heatCapPercent(), 60);
    EXPECT_EQ(h.limiter()->limitPercent(), 60);
    EXPECT_EQ(h.firstLine(), "Still hot – holding Editor to 60%");
    h.ticksFor(60);
    EXPECT_EQ(h.firstLine(), "Still hot – holding Editor to 45%");
    const qsizetype lines = h.hub().activity().size();
    h.ticksFor(120);
    EXPECT_EQ(h.hub().heatCapPercent(), 45);
    EXPECT_EQ(h.hub().activity().size(), lines) << "the lowest step is held without a line";

    // The limit is 100, so the cap is lifted at 92 and below. The gap keeps the guard from
    // switching on and off around a single temperature, and unlike the start, letting go takes one
    // tick.
    h.setTemp(95);
    h.ticksFor(120);
    EXPECT_TRUE(h.hub().heatGuardActive()) << "between the limit less 8 and the limit nothing changes";
    EXPECT_EQ(h.hub().heatCapPercent(), 45);
    h.setTemp(92);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_FALSE(h.limiter());
    EXPECT_EQ(h.firstLine(), "Cooled down – full speed again");
    EXPECT_EQ(h.hub().activity().front().kind, ActivityEvent::Kind::done);
    EXPECT_EQ(h.hub().heatCapPercent(), 45) << "the last cap is kept for the view";
}

TEST(HeatGuard, TheLimitAndTheBattery) {
    struct Case {
        double userLimit;
        bool battery;
        double limit;
    };
    // A user limit of 0 means the profile's 100 °C, which battery power lowers to 95. A limit the
    // user chose is taken as it is: 80 stays 80 on battery and does not become 75.
    for (const Case c : {Case{0, false, 100}, Case{0, true, 95}, Case{80, true, 80}, Case{80, false, 80}}) {
        HeatHub h({75, 60, 45}, true);
        h.power.battery = c.battery;
        // The effective limit is checked before the next tick, so the model's own field is set as
        // well as the power source.
        h.hub().setOnBatteryField(c.battery);
        h.hub().setHeatLimitC(c.userLimit);
        EXPECT_EQ(h.hub().effectiveHeatLimitC(), c.limit) << c.userLimit << " " << c.battery;

        h.hub().boostNow();
        // Half a degree under the limit must not start the guard even after 10 s, while exactly
        // the limit counts as hot.
        h.setTemp(c.limit - 0.5);
        h.ticksFor(10);
        EXPECT_FALSE(h.hub().heatGuardActive()) << c.limit;
        h.setTemp(c.limit);
        h.ticksFor(6);
        EXPECT_TRUE(h.hub().heatGuardActive()) << c.limit;
    }
}

// Without a temperature the thermal state alone decides.
TEST(HeatGuard, SeriousThermalStateWithoutTemperature) {
    HeatHub h;
    h.hub().boostNow();
    h.setTemp(std::nullopt, ThermalState::serious);
    h.ticksFor(6);
    ASSERT_TRUE(h.hub().heatGuardActive());
    EXPECT_EQ(h.firstLine(), "The Mac is hot – cooling down: holding Editor to 75%");
    // A worse state keeps the guard on; fair ends it on the next tick, with no temperature needed.
    h.setTemp(std::nullopt, ThermalState::critical);
    h.ticksFor(10);
    EXPECT_TRUE(h.hub().heatGuardActive());
    h.setTemp(std::nullopt, ThermalState::fair);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().heatGuardActive());
}

TEST(HeatGuard, NeverStartsWithoutABoost) {
    HeatHub h;
    // The editor is busy enough for Autopilot to boost it within seconds, which would give the
    // guard a boost to act on.
    h.hub().setAutopilot(false);
    h.setTemp(105, ThermalState::critical);
    h.ticksFor(120);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_FALSE(h.limiter());
}

// An Autopilot boost ends without a line when the guard starts, and Autopilot waits
// until the machine has cooled.
TEST(HeatGuard, PausesAnAutopilotBoost) {
    HeatHub h;
    h.ticksFor(6);
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    h.setTemp(101);
    h.ticksFor(6);
    ASSERT_TRUE(h.hub().heatGuardActive());
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_EQ(h.firstLine(), "CPU 101 °C – cooling down: boost paused, holding Editor to 75%");
    for (const QString& line : h.logTexts()) EXPECT_FALSE(line.contains("back to normal")) << line.toStdString();
    EXPECT_EQ(h.limiter()->pid(), 300);

    // A boost is needed to start the guard but not to keep it. Autopilot must not take the still
    // busy editor back meanwhile, or boost and cap would work against each other.
    h.ticksFor(30);
    EXPECT_FALSE(h.hub().autoBoostPID());
    EXPECT_TRUE(h.hub().heatGuardActive()) << "held after the boost that started it ended";
    h.setTemp(90);
    // The first tick lifts the cap; the other six are as many as Autopilot was given for its first
    // boost.
    h.ticksFor(7);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_EQ(h.hub().autoBoostPID(), 300);
}

TEST(HeatGuard, LeavesAProtectedMusicAppAlone) {
    HeatHub h;
    h.run(310, QStringLiteral("rekordbox"), 5);
    h.ticksFor(3);
    ASSERT_EQ(h.hub().autoBoostPID(), 310);
    // Without this the test would prove nothing: the protection is what must keep the guard away
    // through 30 hot seconds, far more than the 5 it needs.
    ASSERT_TRUE(h.guard.isProtectingMusic());
    h.setTemp(101);
    h.ticksFor(30);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_EQ(h.hub().autoBoostPID(), 310);
}

TEST(HeatGuard, SwitchedOffWhileActiveLiftsTheCapSilently) {
    HeatHub h;
    h.hub().boostNow();
    h.setTemp(101);
    h.ticksFor(6);
    ASSERT_TRUE(h.hub().heatGuardActive());
    const qsizetype lines = h.hub().activity().size();
    // What the Boost tab's switch does.
    h.hub().setHeatGuardEnabled(false);
    // The argument is the line to log, and nullopt logs none. It is still 101 °C, so the ten ticks
    // below also show that a disabled guard does not start again.
    h.hub().stopHeatGuard(std::nullopt);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_FALSE(h.limiter());
    h.ticksFor(10);
    EXPECT_EQ(h.hub().activity().size(), lines);
    EXPECT_FALSE(h.hub().heatGuardActive());
}

TEST(HeatGuard, AnEmptyStepListHoldsSixtyPercent) {
    HeatHub h(QList<double>{});
    h.hub().boostNow();
    h.setTemp(101);
    h.ticksFor(6);
    EXPECT_EQ(h.firstLine(), "CPU 101 °C – cooling down: holding Editor to 60%");
    // Time enough for three steps down, yet with no list to walk through the cap stays at 60.
    h.ticksFor(180);
    EXPECT_EQ(h.hub().heatCapPercent(), 60);
    // Newer lines name heat as the bottleneck; the guard's own stays at 60 %.
    EXPECT_EQ(h.logTexts().filter(QStringLiteral("cooling down")).value(0),
              "CPU 101 °C – cooling down: holding Editor to 60%");
}

// The cap follows a new target at the current percentage; a target that is gone ends the guard.
TEST(HeatGuard, FollowsTheTargetAndEndsWhenItQuits) {
    HeatHub h;
    h.hub().setAutopilot(false);
    h.hub().boostNow();
    h.setTemp(101);
    h.ticksFor(6);
    ASSERT_TRUE(h.hub().heatGuardActive());
    h.hub().turnFullBoostOff();
    h.run(301, QStringLiteral("Game"), 90, true);
    h.tickAfter(1);
    ASSERT_EQ(h.hub().aiTargetPID(), 301);
    EXPECT_EQ(h.limiter()->pid(), 301);
    EXPECT_EQ(h.limiter()->limitPercent(), 75);

    h.quit(301);
    // The editor has to go too, or it would still be there as a target for the guard to move to.
    h.quit(300);
    h.tickAfter(1);
    EXPECT_FALSE(h.hub().heatGuardActive());
    EXPECT_EQ(h.firstLine(), "The app quit – heat guard off");
}

TEST(HeatGuard, AProcessGoneWhenCappedGetsNoLimiter) {
    HeatHub h;
    h.hub().boostNow();
    h.setTemp(101);
    h.ticksFor(5);
    // Only the process control loses pid 300, right before the tick that sets the cap; the app
    // remains the guard's target. An active guard therefore does not guarantee a limiter, and
    // callers have to check for null.
    h.control.alive.erase(300);
    h.tickAfter(1);
    EXPECT_TRUE(h.hub().heatGuardActive());
    EXPECT_FALSE(h.limiter());
}
