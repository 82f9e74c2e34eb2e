/*
 * Calls the notice handlers of ScreenState directly, with no real screen event, and checks the
 * three flags, the idle answer and how often the change signal is sent.
 */
#include "sampling/ScreenState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Comparing all three at once also catches a notice that disturbs a flag other than its own.
struct Flags {
    bool saver, asleep, inactive;
    bool operator==(const Flags&) const = default;
};

Flags flags(const ScreenState& s) { return {s.screenSaverRunning(), s.displaysAsleep(), s.sessionInactive()}; }

} // namespace

TEST(ScreenState, StartsWithNothingSet) {
    ScreenState s;
    EXPECT_EQ(flags(s), (Flags{false, false, false}));
    EXPECT_FALSE(s.isIdle());
}

// Each flag follows its own pair of notices; any set flag makes the screen idle.
TEST(ScreenState, FlagsFollowTheirNotices) {
    ScreenState s;
    QSignalSpy spy(&s, &ScreenState::changed);

    s.screenSaverDidStop();  // a stop without a start
    EXPECT_EQ(flags(s), (Flags{false, false, false}));
    EXPECT_EQ(spy.count(), 0);

    s.screenSaverDidStart();
    s.screensDidSleep();
    EXPECT_EQ(flags(s), (Flags{true, true, false}));
    s.screenSaverDidStop();
    EXPECT_EQ(flags(s), (Flags{false, true, false}));
    EXPECT_TRUE(s.isIdle());
    s.screensDidWake();
    EXPECT_FALSE(s.isIdle());

    s.sessionDidResignActive();
    EXPECT_EQ(flags(s), (Flags{false, false, true}));
    EXPECT_TRUE(s.isIdle());
    s.sessionDidBecomeActive();
    EXPECT_EQ(flags(s), (Flags{false, false, false}));
    // Six notices flipped a flag: two each for the saver, the displays and the session. The
    // leading stop changed nothing, so it sent no signal.
    EXPECT_EQ(spy.count(), 6);
}
