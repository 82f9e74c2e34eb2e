/*
 * Tests of how the main window is found, raised and put into full screen, and how the menu bar
 * panel is closed, run without a real desktop or real waiting. A fake registry hands WindowFocus a
 * list of windows and records the calls it gets back. Delayed work goes into a queue that moves
 * only when a test runs the next entry, so a test can change a window between two steps and then
 * check what was recorded.
 */
#include "support/QtPrinters.h"
#include "ui/WindowFocus.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Windows as a test lays them out, a clock that only moves when the test runs the
// next delay, and a record of what was done to them.
class FakeWindows final : public WindowRegistry {
public:
    std::vector<Window> list;
    std::vector<Id> fullScreen;
    std::vector<Id> raised;
    std::vector<Id> toggled;
    int clicks = 0;
    int lookups = 0;
    struct Delay {
        int ms;
        std::function<void()> work;
    };
    std::vector<Delay> pending;
    // Sum of the delays run so far. It equals elapsed time only while each delay is queued by the
    // one before it; two delays of 150 waiting side by side would count as 300.
    int elapsedMs = 0;

    std::vector<Window> windows() const override {
        ++const_cast<FakeWindows*>(this)->lookups;
        return list;
    }
    bool isFullScreen(Id id) const override { return std::find(fullScreen.begin(), fullScreen.end(), id) != fullScreen.end(); }
    void makeKeyAndOrderFront(Id id) override { raised.push_back(id); }
    // Only records the request: fullScreen stays as the test set it, so a toggled window does not
    // report itself as full screen afterwards.
    void toggleFullScreen(Id id) override { toggled.push_back(id); }
    void clickStatusItem() override { ++clicks; }
    void after(int ms, std::function<void()> work) override { pending.push_back({ms, std::move(work)}); }

    // Runs the oldest delay; false when none is left.
    bool runNext() {
        if (pending.empty()) return false;
        // The entry is moved out and erased before its work runs, because that work may call
        // after() and grow the vector, which would invalidate a reference into it.
        Delay d = std::move(pending.front());
        pending.erase(pending.begin());
        elapsedMs += d.ms;
        d.work();
        return true;
    }
    // The reference points into list, so it is good only until list is assigned or resized. An
    // unknown id throws, which fails the test.
    Window& byId(Id id) {
        for (Window& w : list)
            if (w.id == id) return w;
        throw std::out_of_range("no such window");
    }
};

// Has the same title as mainWindow, so title alone cannot tell the two apart. Both start out not
// visible.
const WindowRegistry::Window panel{1, QStringLiteral("MenuBarExtraWindow"), QStringLiteral("Tavimo+"), QString(), false};
const WindowRegistry::Window mainWindow{2, QStringLiteral("QQuickView"), QStringLiteral("Tavimo+"), QStringLiteral("main"), false};

} // namespace

TEST(WindowFocus, FindMainWindowByTitleOrIdentifierNeverThePanel) {
    struct Case {
        const char* what;
        std::vector<WindowRegistry::Window> windows;
        std::optional<WindowRegistry::Id> expected;
    };
    const Case cases[] = {
        {"the panel, though titled alike, comes first", {panel, mainWindow}, 2},
        {"an identifier beginning with main, title changed",
         {panel, {3, QStringLiteral("QQuickView"), QStringLiteral("Other"), QStringLiteral("main-1"), false}}, 3},
        {"the title alone", {{4, QStringLiteral("QQuickView"), QStringLiteral("Tavimo+"), QString(), false}}, 4},
        {"neither", {panel, {5, QStringLiteral("QQuickView"), QStringLiteral("Tavimo+ menu bar"), QStringLiteral("strip"), true}},
         std::nullopt},
    };
    // Visibility plays no part in the expected results: window 3 is hidden yet found, while window
    // 5 is visible yet rejected, since its title merely begins with the right text.
    for (const Case& c : cases) {
        FakeWindows w;
        w.list = c.windows;
        EXPECT_EQ(WindowFocus(w).findMainWindow(), c.expected) << c.what;
    }
}

TEST(WindowFocus, ClosesThePanelOnlyWhenItShows) {
    FakeWindows w;
    w.list = {panel, mainWindow};
    WindowFocus focus(w);
    focus.closeMenuBarPanel();
    EXPECT_EQ(w.clicks, 0) << "a press would open it";
    w.byId(1).visible = true;
    focus.closeMenuBarPanel();
    EXPECT_EQ(w.clicks, 1);
}

// 21 looks 0.15 s apart, then nothing more and no word about it.
TEST(WindowFocus, GivesUpSilentlyAfterItsRetries) {
    FakeWindows w;
    w.list = {panel, mainWindow};
    WindowFocus focus(w);
    focus.focusMainWindowLater(true, 20);
    // Both windows stay hidden throughout, so every look fails. The first look is itself delayed,
    // which makes 20 retries into 21 looks and 3150 ms.
    int looks = 0;
    while (w.runNext()) ++looks;
    EXPECT_EQ(looks, 21);
    EXPECT_EQ(w.elapsedMs, 21 * 150);
    EXPECT_TRUE(w.raised.empty());
    EXPECT_TRUE(w.toggled.empty());
    EXPECT_EQ(w.clicks, 0);
}

TEST(WindowFocus, NoRetriesAndNoWindowDoesNothing) {
    FakeWindows w;
    WindowFocus(w).focusMainWindow(0, true);
    EXPECT_TRUE(w.pending.empty());
    EXPECT_TRUE(w.raised.empty());
}

// The window comes up on the fifth look: it is brought forward, and 0.25 s later into full screen.
TEST(WindowFocus, BringsTheWindowForwardOnceVisibleThenFullScreen) {
    FakeWindows w;
    w.list = {panel, mainWindow};
    WindowFocus focus(w);
    focus.focusMainWindowLater(true, 20);
    // Runs looks one to four, 600 ms in all, with the window still hidden; the fifth then finds it
    // at 750 ms.
    for (int look = 1; look < 5; ++look) ASSERT_TRUE(w.runNext());
    w.byId(2).visible = true;
    ASSERT_TRUE(w.runNext());
    EXPECT_EQ(w.raised, std::vector<WindowRegistry::Id>{2});
    EXPECT_EQ(w.elapsedMs, 5 * 150);
    EXPECT_TRUE(w.toggled.empty()) << "not before its delay";
    // The single entry left is the full screen step, which shows that finding the window queued no
    // further look.
    ASSERT_EQ(w.pending.size(), 1u);
    EXPECT_EQ(w.pending.front().ms, 250);
    ASSERT_TRUE(w.runNext());
    EXPECT_EQ(w.toggled, std::vector<WindowRegistry::Id>{2});
    EXPECT_FALSE(w.runNext()) << "no further look";
}

TEST(WindowFocus, FullScreenStepLeavesAWindowThatGotThereMeanwhile) {
    FakeWindows w;
    w.list = {mainWindow};
    w.list[0].visible = true;
    WindowFocus focus(w);
    // The window is already visible, so it is found within this call and the only delay queued is
    // the full screen step.
    focus.focusMainWindow(20, true);
    w.fullScreen = {2};  // the user went full screen during the 0.25 s
    ASSERT_TRUE(w.runNext());
    EXPECT_TRUE(w.toggled.empty());
}

TEST(WindowFocus, AlreadyFullScreenIsOnlyRaised) {
    FakeWindows w;
    w.list = {mainWindow};
    w.list[0].visible = true;
    w.fullScreen = {2};
    WindowFocus(w).focusMainWindow(20, true);
    EXPECT_EQ(w.raised, std::vector<WindowRegistry::Id>{2});
    EXPECT_TRUE(w.pending.empty());
    EXPECT_TRUE(w.toggled.empty());
}

TEST(WindowFocus, WithoutFullScreenOnlyRaises) {
    FakeWindows w;
    w.list = {mainWindow};
    w.list[0].visible = true;
    WindowFocus(w).focusMainWindow(20, false);
    EXPECT_EQ(w.raised, std::vector<WindowRegistry::Id>{2});
    EXPECT_TRUE(w.pending.empty());
}
