/*
 * Checks the Boost control in two layers: functions that turn a set of facts into a status line,
 * labels and figures, and the presenter that feeds them from a model. The presenter tests set the
 * model's state directly, then read the presenter or press its buttons and look at the model
 * again. With the shared fixture the effect of a press can be read as soon as it returns. The last
 * test holds the model's queues instead, to look at the state while the work is still waiting.
 */
#include "support/AppModelFixture.h"
#include "support/HeldQueues.h"
#include "ui/BoostControlPresenter.h"
#include "ui/BoostControlText.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace bc = tavimo::boost_control;

TEST(BoostControlText, StatusLineTakesTheFirstCaseThatHolds) {
    const QString app = QStringLiteral("ollama");
    struct Case {
        const char* what;
        bc::Facts facts;
        bc::Row row;
        const char* text;
    };
    // Sets the facts for cooling, a manual boost, an Autopilot boost and a pending undo all at
    // once, so only the order of the checks can pick the cooling row.
    bc::Facts heat;
    heat.heatGuardActive = true;
    // The cap is cut to whole percent, so 45.9 reads as 45%. The shares of the away card are
    // rounded instead.
    heat.heatCapPercent = 45.9;
    // The help text checked below names 87 °C for this limit, so full speed returns clearly under
    // the limit and not right at it.
    heat.heatLimitC = 95.5;
    heat.targetName = app;
    heat.aiActive = true;
    heat.autoBoostPID = 7;
    heat.pendingPasswordUndo = true;
    bc::Facts coolingNoTarget = heat;
    coolingNoTarget.targetName.reset();
    bc::Facts autopilot;
    autopilot.autoBoostPID = 7;
    autopilot.targetName = app;
    // Without a target name the line falls back to the PID, so it still says what is being
    // boosted.
    bc::Facts autopilotGone;
    autopilotGone.autoBoostPID = 4242;
    // Keeps Autopilot's PID and adds the manual boost, which must win. The 73 seconds feed the
    // trailing text checked further down.
    bc::Facts manualOverAutopilot = autopilot;
    manualOverAutopilot.aiActive = true;
    manualOverAutopilot.autoOffSecondsLeft = 73;
    bc::Facts undo;
    undo.pendingPasswordUndo = true;
    undo.autoBoostPaused = true;
    undo.autoBoostEnabled = true;
    bc::Facts paused;
    paused.autoBoostPaused = true;
    paused.autoBoostEnabled = true;
    // A pause alone gives no row; it counts only together with autoBoostEnabled.
    bc::Facts pausedButOff;
    pausedButOff.autoBoostPaused = true;
    const Case cases[] = {
        {"heat wins over everything", heat, bc::Row::cooling, "Cooling down – ollama at 45%"},
        {"cooling without a target sample", coolingNoTarget, bc::Row::cooling, "Cooling down – the app at 45%"},
        {"Autopilot", autopilot, bc::Row::autopilot, "Autopilot boosting ollama"},
        {"Autopilot's app gone from the sample", autopilotGone, bc::Row::autopilot, "Autopilot boosting PID 4242"},
        {"a manual boost over Autopilot", manualOverAutopilot, bc::Row::boost, "Boost is on"},
        {"pending undo over paused", undo, bc::Row::undo, "Some settings still changed"},
        {"paused", paused, bc::Row::paused, "Autopilot paused"},
        {"paused but switched off", pausedButOff, bc::Row::none, ""},
        {"nothing", bc::Facts{}, bc::Row::none, ""},
    };
    for (const Case& c : cases) {
        const bc::StatusLine line = bc::statusLine(c.facts);
        EXPECT_EQ(line.row, c.row) << c.what;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.what;
    }

    const bc::StatusLine cooling = bc::statusLine(heat);
    EXPECT_EQ(cooling.help, QStringLiteral("Back to full speed below 87 °C."));
    EXPECT_EQ(cooling.icon, QStringLiteral("thermometer.sun.fill"));
    EXPECT_EQ(cooling.colour, QStringLiteral("orange"));

    const bc::StatusLine autoLine = bc::statusLine(autopilot);
    EXPECT_EQ(autoLine.button, QStringLiteral("Full boost"));
    // The way from Autopilot's boost to a full one is offered in Geek mode only, whereas Undo
    // below is not limited to it.
    EXPECT_TRUE(autoLine.buttonGeekOnly);
    EXPECT_EQ(autoLine.help, QStringLiteral("The app is busy, so Autopilot boosted it."));
    EXPECT_EQ(autoLine.colour, QStringLiteral("accentOrange"));

    const bc::StatusLine boost = bc::statusLine(manualOverAutopilot);
    EXPECT_EQ(boost.trailing, QStringLiteral("Off in 73 s"));
    EXPECT_EQ(boost.trailingHelp, QStringLiteral("Nothing heavy is running."));
    EXPECT_TRUE(boost.button.isEmpty());
    // No countdown value means no trailing text, while the boost itself stays on.
    manualOverAutopilot.autoOffSecondsLeft.reset();
    EXPECT_TRUE(bc::statusLine(manualOverAutopilot).trailing.isEmpty()) << "heavy work resumed";

    EXPECT_EQ(bc::statusLine(undo).button, QStringLiteral("Undo"));
    EXPECT_EQ(bc::statusLine(undo).buttonHelp, QStringLiteral("Restores the rest (password)."));
    EXPECT_FALSE(bc::statusLine(undo).buttonGeekOnly);
    EXPECT_EQ(bc::statusLine(paused).button, QStringLiteral("Resume"));
    EXPECT_EQ(bc::statusLine(paused).buttonHelp, QStringLiteral("Turn Autopilot back on"));
}

TEST(BoostControlText, ButtonAndAwayFigures) {
    EXPECT_EQ(bc::buttonTitle(true), QStringLiteral("Turn off Boost"));
    EXPECT_EQ(bc::buttonIcon(true), QStringLiteral("bolt.slash.fill"));
    EXPECT_EQ(bc::buttonHelp(true), QStringLiteral("Stops the boost and restores everything"));
    EXPECT_EQ(bc::buttonTitle(false), QStringLiteral("Turn on Boost"));
    EXPECT_EQ(bc::buttonIcon(false), QStringLiteral("bolt.fill"));
    EXPECT_EQ(bc::buttonHelp(false), QStringLiteral("Turns on the Boost settings. One password prompt."));
    // The arguments are whether a boost is on and whether there is an app to boost. Only starting
    // depends on the second one.
    EXPECT_TRUE(bc::buttonEnabled(true, false)) << "stopping never needs an app";
    EXPECT_FALSE(bc::buttonEnabled(false, false));
    EXPECT_TRUE(bc::buttonEnabled(false, true));

    EXPECT_EQ(bc::shareText(42.5), QStringLiteral("43% of the Mac")) << "halves away from zero";
    EXPECT_EQ(bc::shareText(87.4), QStringLiteral("87% of the Mac"));
    // The bar stops at 100 although the share text may go beyond it, as the away card test shows
    // with 110%.
    EXPECT_EQ(bc::barValue(130), 100);
    EXPECT_EQ(bc::barValue(55), 55);
    EXPECT_EQ(bc::everythingElseText(20, 130), QStringLiteral("Everything else: 0%")) << "never negative";
    // The difference is taken first and rounded afterwards: 50.5 - 10 = 40.5 gives 41, and 60 -
    // 59.6 = 0.4 gives 0.
    EXPECT_EQ(bc::everythingElseText(50.5, 10), QStringLiteral("Everything else: 41%"));
    EXPECT_EQ(bc::everythingElseText(60, 59.6), QStringLiteral("Everything else: 0%"));

    // Part seconds are dropped, so 7.9 is 0:07. Hours appear only when needed: 3723 s is 3600 + 2
    // × 60 + 3, and the minutes then get two digits.
    EXPECT_EQ(timerText(7.9), QStringLiteral("0:07"));
    EXPECT_EQ(timerText(750), QStringLiteral("12:30"));
    EXPECT_EQ(timerText(3723), QStringLiteral("1:02:03"));
}

namespace {

// The presenter is declared after the model it points to, so it is destroyed first.
struct ControlFixture {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    BoostControlPresenter p;
    ControlFixture() { p.setModel(model.get()); }
};

} // namespace

TEST(BoostControlPresenter, NeedsAnAppToStartButAlwaysStops) {
    ControlFixture c;
    EXPECT_FALSE(c.p.buttonOn());
    EXPECT_FALSE(c.p.buttonEnabled());
    EXPECT_FALSE(c.p.awayButtonEnabled());
    // Called directly although its button is disabled, so the call itself must refuse when there
    // is no app.
    c.p.startAway();
    EXPECT_FALSE(c.model->awayMode()) << "nothing to boost";

    c.model->setLastUserAppPID(300);
    EXPECT_TRUE(c.p.buttonEnabled());
    EXPECT_TRUE(c.p.awayButtonEnabled());

    // Takes the app away again, so that only the running boost can keep the button enabled. PID
    // 4242 has no known name, hence the PID in the status text.
    c.model->setLastUserAppPID(std::nullopt);
    c.model->setAutoBoostPID(4242);
    EXPECT_TRUE(c.p.buttonOn());
    EXPECT_TRUE(c.p.buttonEnabled());
    EXPECT_EQ(c.p.buttonTitle(), QStringLiteral("Turn off Boost"));
    EXPECT_EQ(c.p.statusText(), QStringLiteral("Autopilot boosting PID 4242"));

    // Turning it off stops Autopilot's boost and pauses Autopilot.
    c.p.pressBoost();
    EXPECT_FALSE(c.model->autoBoostPID());
    EXPECT_TRUE(c.model->autoBoostPaused());
    EXPECT_EQ(c.p.statusText(), QStringLiteral("Autopilot paused"));

    // Resume clears the pause and the app Autopilot was told to leave alone.
    c.model->setAutoSuppressedPID(4242);
    // The status button acts on the row being shown. That row is the pause here, so the press
    // means Resume, and with nothing left to report the row goes away.
    c.p.pressStatusButton();
    EXPECT_FALSE(c.model->autoBoostPaused());
    EXPECT_FALSE(c.model->autoSuppressedPID());
    EXPECT_FALSE(c.p.statusShown());
}

TEST(BoostControlPresenter, AwayCardFigures) {
    ControlFixture c;
    // The second process has 500 as its parent, so its 30 is added to the 80 of the target: 110%
    // in all. That is more than the system's 96%, which would leave -14 for everything else, shown
    // as 0%.
    c.model->setProcesses({{500, QStringLiteral("ollama"), 80, 1}, {501, QStringLiteral("runner"), 30, 500}});
    c.model->setSystem([] {
        SystemSnapshot s;
        s.cpuPercent = 96;
        return s;
    }());
    c.model->setAiTargetPID(500);
    c.model->setAwayMode(true);
    EXPECT_TRUE(c.p.awayMode());
    EXPECT_EQ(c.p.awayName(), QStringLiteral("ollama"));
    EXPECT_EQ(c.p.shareText(), QStringLiteral("110% of the Mac"));
    EXPECT_EQ(c.p.barValue(), 100);
    EXPECT_EQ(c.p.everythingElseText(), QStringLiteral("Everything else: 0%"));
    EXPECT_FALSE(c.p.awayTimerShown()) << "no start date yet";

    c.model->setAwayStarted(c.f.clock.now().addSecs(-75));
    EXPECT_EQ(c.p.awayTimer(), QStringLiteral("1:15"));
    // PID 999 is not in the process list, so the card uses a general name.
    c.model->setAiTargetPID(999);
    EXPECT_EQ(c.p.awayName(), QStringLiteral("App"));

    // The two switches get opposite values, so mixing them up would fail the checks.
    c.p.setSleepWhenDone(true);
    c.p.setNotifyWhenDone(false);
    EXPECT_TRUE(c.model->awaySleepWhenDone());
    EXPECT_FALSE(c.model->awayNotifyWhenDone());
}

// While a boost is applied or undone off the main thread the Boost and away buttons wait for
// it, and a click on them starts nothing; they come back when it is done.
TEST(BoostControlPresenter, ButtonsWaitWhileBoostWorkRuns) {
    test::HeldQueues queues;
    test::AppModelFixture f;
    AppModel::Setup setup = f.setup();
    // All three queues are replaced, so work the model hands to them waits until drain.
    setup.queues.background = queues.queues().background;
    setup.queues.main = queues.queues().main;
    setup.queues.lane = queues.queues().lane;
    AppModel model(std::move(setup));
    // Runs whatever building the model has queued, so that the count of 1 below belongs to the
    // first press alone.
    queues.drain();
    BoostControlPresenter p;
    p.setModel(&model);
    model.setLastUserAppPID(300);
    model.setAutoBoostPID(4242);
    ASSERT_TRUE(p.buttonEnabled());

    // The undo is now queued but not run. The PID is still set, which is why the title still
    // offers to turn Boost off.
    p.pressBoost();
    EXPECT_TRUE(model.boostWorking());
    EXPECT_FALSE(p.buttonEnabled());
    EXPECT_FALSE(p.awayButtonEnabled());
    EXPECT_EQ(p.buttonTitle(), QStringLiteral("Turn off Boost")) << "still on until the undo is done";
    p.pressBoost();
    p.startAway();
    EXPECT_EQ(queues.background.size(), 1u) << "the clicks started nothing";

    // Runs the held undo. Only now is the PID cleared, and the user app set earlier makes both
    // buttons usable for a new start.
    queues.drain();
    EXPECT_FALSE(model.autoBoostPID());
    EXPECT_TRUE(p.buttonEnabled());
    EXPECT_TRUE(p.awayButtonEnabled());
}
