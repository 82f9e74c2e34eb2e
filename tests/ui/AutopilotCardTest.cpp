/*
 * Checks the Autopilot card in three layers: pure text and geometry functions fed with hand-built
 * values, the presenter bound to a real model, and the restart chart painted into an image. The
 * presenter tests change the model or the learning store and then read the presenter again, so
 * they also check that its answers follow the current state. A presenter needs setModel before it
 * is read, and setGeek decides how much it shows. The login item is a fake whose status the tests
 * or the login callback set.
 */
#include "app/AutopilotStats.h"
#include "app/BoostHub.h"
#include "boost/RestartSummary.h"
#include "support/AppModelFixture.h"
#include "support/FakeLoginItem.h"
#include "ui/AutopilotCardPresenter.h"
#include "ui/AutopilotCardText.h"

#include <gtest/gtest.h>

using namespace tavimo;
namespace ac = tavimo::autopilot_card;

// Each of the first rows leaves weaker flags set beside the strongest one, so the table pins the
// precedence and not just the words. Boosting beats paused in the fourth row, and paused beats
// enabled in the fifth. Paused without enabled reads "Off", because a pause means nothing while
// Autopilot is switched off.
TEST(AutopilotCardText, StatusWordAndDot) {
    struct Case {
        ac::State state;
        const char* text;
        const char* colour;
    };
    // heat, away, full boost, Autopilot boosting, enabled, paused
    const Case cases[] = {
        {{true, true, true, true, true, false}, "Cooling down", "orange"},
        {{false, true, true, true, true, false}, "Boost On Away Mode", "accentOrange"},
        {{false, false, true, true, true, false}, "Full boost", "accentOrange"},
        {{false, false, false, true, true, true}, "Boosting", "accentOrange"},
        {{false, false, false, false, true, true}, "Paused", "faintSecondary"},
        {{false, false, false, false, true, false}, "Watching", "green"},
        {{false, false, false, false, false, true}, "Off", "faintSecondary"},
        {{}, "Off", "faintSecondary"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ac::statusText(c.state), QString::fromUtf8(c.text));
        EXPECT_EQ(ac::statusColour(c.state), QString::fromUtf8(c.colour)) << c.text;
    }
    // The arguments are enabled, then paused. The pause changes the line only for an enabled
    // Autopilot here, in step with the status word above.
    EXPECT_EQ(ac::idleLine(true, false), QStringLiteral("Watching for a busy app."));
    EXPECT_EQ(ac::idleLine(true, true), QStringLiteral("Paused – tap Resume to start again."));
    EXPECT_EQ(ac::idleLine(false, false), QStringLiteral("Off – turn it on in Settings."));
}

TEST(AutopilotCardText, TodayLineAndBoostedTime) {
    // Times are cut down to whole units, never rounded up: 59.9 stays 59 s, and 754 s is 12 min
    // with 34 s dropped. From 3600 s on, hours appear and the minutes stay even when they are 0.
    // 7500 s is two hours plus 300 s, hence 2 h 5 min.
    EXPECT_EQ(ac::timeText(0), QStringLiteral("0 s"));
    EXPECT_EQ(ac::timeText(59.9), QStringLiteral("59 s"));
    EXPECT_EQ(ac::timeText(754), QStringLiteral("12 min"));
    EXPECT_EQ(ac::timeText(3599), QStringLiteral("59 min"));
    EXPECT_EQ(ac::timeText(3600), QStringLiteral("1 h 0 min"));
    EXPECT_EQ(ac::timeText(7500), QStringLiteral("2 h 5 min"));

    // The same stats object runs through the whole sequence, so a count that is not set again
    // carries over to the next check. Reordering these steps changes the expected lines.
    AutopilotStats s;
    s.boosts = 3;
    s.appsHeldBack = 1;
    EXPECT_EQ(ac::todayLine(s, 754), QStringLiteral("Today: 3 boosts · 12 min boosted · 1 app held back"));
    s.boosts = 1;
    s.appsHeldBack = 2;
    // The cool-down part appears only once its count is above 0, which is why the line before had
    // none. Each count picks its own singular or plural.
    s.coolDowns = 1;
    EXPECT_EQ(ac::todayLine(s, 0), QStringLiteral("Today: 1 boost · 0 s boosted · 2 apps held back · 1 cool-down"));
    // No boosts, but two cool-downs are enough to keep the line, with the zero boosts spelled out.
    s.boosts = 0;
    s.coolDowns = 2;
    EXPECT_EQ(ac::todayLine(s, 0), QStringLiteral("Today: 0 boosts · 0 s boosted · 2 apps held back · 2 cool-downs"));
    // Now boosts and cool-downs are both 0 while two held-back apps remain from above. Neither
    // they nor the 100 s of boosted time bring the line back.
    s.coolDowns = 0;
    EXPECT_EQ(ac::todayLine(s, 100), QString()) << "held-back apps alone show no line";
}

TEST(AutopilotCardText, CalmsAtStartup) {
    // The short form names three apps and counts the rest, so five names give "and 2 more". The
    // flag lists them in full. Exactly three names get no "more" part, and an empty list gives no
    // line, even with the flag set.
    const QStringList five{"A", "B", "C", "D", "E"};
    EXPECT_EQ(ac::calmsLine(five, false), QStringLiteral("Calms at startup: A, B, C and 2 more"));
    EXPECT_EQ(ac::calmsLine(five, true), QStringLiteral("Calms at startup: A, B, C, D, E"));
    EXPECT_EQ(ac::calmsLine({"A", "B", "C"}, false), QStringLiteral("Calms at startup: A, B, C"));
    EXPECT_EQ(ac::calmsLine({}, true), QString());
}

TEST(AutopilotCardText, RestartRow) {
    using Kind = ac::RestartRow::Kind;
    // The summaries are built by copying, so each one starts with what its source held at that
    // moment. Changing a field of an earlier summary reaches the later ones only if it happens
    // before the copy.
    RestartSummary one;
    one.count = 1;
    one.lastReady = QStringLiteral("48 s");
    one.history = {48};
    RestartSummary faster = one;
    faster.first = QStringLiteral("1 min 35 s");
    // The gain matches the history: 95 s for the first restart minus 48 s for the last is 47 s,
    // and 95 s is the 1 min 35 s given as text.
    faster.fasterSeconds = 47;
    faster.history = {95, 60, 48};
    RestartSummary slower = faster;
    // Only this number differs from the faster summary; the history still ends at 48. The tail
    // must therefore follow fasterSeconds and not work the gain out from the history again.
    slower.fasterSeconds = -3;
    RestartSummary watching = faster;
    // The figures of a finished restart stay in place, so this summary also shows that a startup
    // in progress wins over the ready row.
    watching.watching = true;
    watching.since = QStringLiteral("40 s");
    watching.calmingNow = {QStringLiteral("Dropbox"), QStringLiteral("Teams")};
    RestartSummary off;
    off.enabled = false;

    // The second argument is true for Geek mode and false for Simple mode. One restart gives
    // neither a comparison nor a chart, even in Geek mode.
    ac::RestartRow row = ac::restartRow(one, true);
    EXPECT_EQ(row.kind, Kind::ready);
    EXPECT_EQ(row.text, QStringLiteral("Ready <b>48 s</b> after the last restart"));
    EXPECT_EQ(row.tail, QString()) << "a single restart shows nothing after it";
    EXPECT_FALSE(row.chart);

    row = ac::restartRow(faster, true);
    EXPECT_EQ(row.tail, QStringLiteral(" · 47 s faster than the first (1 min 35 s)"));
    EXPECT_EQ(row.tailColour, QStringLiteral("green"));
    EXPECT_TRUE(row.chart);
    EXPECT_EQ(row.caption, QStringLiteral("Last 3 restarts · lower is faster"));
    EXPECT_FALSE(ac::restartRow(faster, false).chart) << "Simple mode draws no chart";

    // A negative gain is not reported as a loss. The tail only states the first time, in the
    // neutral secondary colour.
    row = ac::restartRow(slower, false);
    EXPECT_EQ(row.tail, QStringLiteral(" · first restart: 1 min 35 s"));
    EXPECT_EQ(row.tailColour, QStringLiteral("secondary"));

    row = ac::restartRow(watching, true);
    EXPECT_EQ(row.kind, Kind::watching);
    EXPECT_EQ(row.text, QStringLiteral("<b>Starting up</b> – 40 s since macOS started. Running Dropbox, Teams in the "
                                       "background until your Mac is ready."));
    // With no apps being calmed and no start time there is nothing to fill the sentence with, so
    // the row falls back to a general text.
    watching.calmingNow.clear();
    watching.since.reset();
    EXPECT_EQ(ac::restartRow(watching, true).text,
              QStringLiteral("<b>Starting up</b> – Watching which apps slow down startup."));

    // A default summary has learning on and no restarts counted, which gives the learning text.
    // Switching learning off gives no row and hides the section, but two counted restarts below
    // are enough to show the section again.
    row = ac::restartRow(RestartSummary{}, true);
    EXPECT_EQ(row.kind, Kind::learns);
    EXPECT_TRUE(row.text.startsWith(QStringLiteral("Learns from every restart")));
    EXPECT_EQ(ac::restartRow(off, true).kind, Kind::none);
    EXPECT_FALSE(ac::restartSectionShown(off));
    off.count = 2;
    EXPECT_TRUE(ac::restartSectionShown(off));
}

TEST(AutopilotCardText, ChartPoints) {
    // The largest lies 2 points below the top, 0 one point above the bottom.
    const QVector<QPointF> p = ac::chartPoints({30, 0, 60}, 100, 30);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], QPointF(0, 30 - 0.5 * 27 - 1));
    EXPECT_EQ(p[1], QPointF(50, 29));
    EXPECT_EQ(p[2], QPointF(100, 2));
    // Values all below 1 s are scaled as if the largest were 1; one point sits at x 0.
    EXPECT_EQ(ac::chartPoints({0.5}, 100, 30), (QVector<QPointF>{QPointF(0, 30 - 0.5 * 27 - 1)}));
    // Treating the largest value as at least 1 also keeps a series of zeros from dividing 0 by 0.
    // Two points lie on the two edges, x 0 and x 80.
    EXPECT_EQ(ac::chartPoints({0, 0}, 80, 30), (QVector<QPointF>{QPointF(0, 29), QPointF(80, 29)}));
    EXPECT_TRUE(ac::chartPoints({}, 80, 30).isEmpty());
}

namespace {

// The order of the members matters. The presenter is last because it holds the addresses of the
// learning store and the login item and its callback uses the answer and the call list; it is also
// destroyed first. The callback captures this, so a fixture must not be copied or moved.
struct CardFixture {
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    test::FakeLoginItem login;
    std::optional<QString> loginAnswer;
    QList<bool> loginCalls;
    AutopilotCardPresenter p{{&f.learning, &login, [this](bool on) {
                                  loginCalls << on;
                                  // No answer stands for success and switches the fake item to
                                  // enabled. A text stands for a message to the user and leaves
                                  // the status as it was.
                                  if (!loginAnswer) login.current = LoginItem::Status::enabled;
                                  return loginAnswer;
                              }}};
    CardFixture() { p.setModel(model.get()); }

    // `n` apps each boosted once, `withPrefs` of them with remembered settings.
    void learnApps(int n) {
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("App%1").arg(i);
            // App0 gets one boost, App1 two, and with n = 10 App9 gets ten. The counts all differ,
            // so sorting by them has just one possible result.
            for (int b = 0; b <= i; ++b) f.learning.noteBoost(name);
        }
    }
};

} // namespace

TEST(AutopilotCardPresenter, LearnedRowsAndForget) {
    CardFixture c;
    c.learnApps(10);
    c.f.learning.rememberWorkload(QStringLiteral("App9"), WorkloadChoice::gpu);
    // Ten apps are known, more than either limit: Simple mode shows 3 rows and Geek mode 8.
    EXPECT_EQ(c.p.learnedRows().size(), 3);
    EXPECT_FALSE(c.p.forgetShown()) << "Geek mode only";
    c.p.setGeek(true);
    const QVariantList rows = c.p.learnedRows();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("name")].toString(), QStringLiteral("App9")) << "most boosted first";
    EXPECT_FALSE(rows[0].toMap()[QStringLiteral("prefs")].toString().isEmpty());
    EXPECT_TRUE(rows[0].toMap()[QStringLiteral("line")].toString().startsWith(QStringLiteral("<b>App9</b> – ")));
    EXPECT_TRUE(c.p.forgetShown());

    // The id comes from the row, while the name is passed for the text in the activity list.
    c.p.useUsualSettings(rows[0].toMap()[QStringLiteral("id")].toString(), QStringLiteral("App9"));
    EXPECT_TRUE(c.p.learnedRows()[0].toMap()[QStringLiteral("prefs")].toString().isEmpty());
    EXPECT_EQ(c.model->activity().front().text, QStringLiteral("Back to your usual settings for App9"));

    c.p.forgetEverything();
    EXPECT_TRUE(c.p.learnedRows().isEmpty());
    EXPECT_FALSE(c.p.forgetShown());
    EXPECT_EQ(c.f.learning.store(), MacLearningStore());
    // Comparing the store in memory is not enough. The saved copy must be empty as well, or a
    // later load could bring the forgotten apps back.
    EXPECT_EQ(c.f.defaults.data(QString::fromLatin1(MacLearning::storeKey)), MacLearningStore().encoded()) << "saved";
    EXPECT_EQ(c.model->activity().front().text,
              QStringLiteral("Autopilot forgot what it learned – it starts learning this Mac again"));
    EXPECT_EQ(c.model->activity().front().icon, QStringLiteral("brain.head.profile"));
    EXPECT_EQ(c.p.restartKind(), int(ac::RestartRow::Kind::learns));
}

// "Use my usual settings" while Autopilot boosts that very app: the hub forgets the app's
// settings, puts the user's own back and boosts the app again with them.
TEST(AutopilotCardPresenter, UseMyUsualSettingsRedoesTheRunningBoost) {
    test::BoostHub h;
    MacProfile profile;
    profile.busyCores = 1.6;
    profile.busySeconds = 5;
    profile.quietSeconds = 30;
    h.hub().setMacProfile(profile);
    const QString editor = QStringLiteral("Editor");
    h.run(300, editor, 25, true);
    // Seven ticks of 1 go past the profile's busySeconds of 5 but stay far below its quietSeconds
    // of 30. The test needs the boost to be running before it goes on.
    for (int i = 0; i < 7; ++i) h.tickAfter(1);
    ASSERT_EQ(h.hub().autoBoostPID(), 300);
    // Keep-awake runs as its own process while the boost keeps the Mac awake.
    const auto keepAwakeRuns = [&h] {
        // Looks at the processes alive at the time of the call. The boosted app has PID 300, so it
        // never counts as the keep-awake process.
        return std::any_of(h.control.alive.begin(), h.control.alive.end(), [](int pid) { return pid >= 9000; });
    };
    ASSERT_TRUE(keepAwakeRuns());
    // Changing one option during the boost is what makes the hub remember a setting for this app.
    // The rest is copied unchanged, so the row later lists just "Stay awake off".
    AIOptions options = h.hub().aiOptions();
    options.keepAwake = false;
    h.hub().setAiOptions(options);
    ASSERT_FALSE(keepAwakeRuns());
    ASSERT_TRUE(h.learning.learnedPrefs(editor));

    test::FakeLoginItem login;
    AutopilotCardPresenter p{{&h.learning, &login, {}}};
    p.setModel(&h.hub());
    p.setGeek(true);
    // Stays empty if no row carries the app's name, and the assertion after the loop then stops
    // the test before an empty id is used.
    QVariantMap row;
    for (const QVariant& r : p.learnedRows())
        if (r.toMap()[QStringLiteral("name")] == editor) row = r.toMap();
    ASSERT_EQ(row[QStringLiteral("prefs")].toString(), QStringLiteral("Stay awake off"));

    p.useUsualSettings(row[QStringLiteral("id")].toString(), editor);
    EXPECT_FALSE(h.learning.learnedPrefs(editor));
    EXPECT_TRUE(h.hub().aiOptions().keepAwake) << "the user's own value is back";
    EXPECT_TRUE(keepAwakeRuns()) << "the boost was made again with it";
    EXPECT_EQ(h.hub().autoBoostPID(), 300) << "still boosted";
    EXPECT_EQ(h.hub().activity().front().text, QStringLiteral("Back to your usual settings for Editor"));
    EXPECT_EQ(h.hub().activity().front().icon, QStringLiteral("arrow.uturn.backward"));
    EXPECT_TRUE(p.learnedRows()[0].toMap()[QStringLiteral("prefs")].toString().isEmpty());
    // The list is not cleared on the way, so this covers the first boost and the option change
    // too, not only the redo.
    EXPECT_TRUE(h.runner.adminCalls.empty()) << "no password prompt";
}

TEST(AutopilotCardPresenter, ActivityListsFifteenOfTheLog) {
    CardFixture c;
    for (int i = 0; i < 70; ++i) c.model->log(QStringLiteral("bolt.fill"), QStringLiteral("Line %1").arg(i), ActivityEvent::Kind::boost);
    EXPECT_EQ(c.p.activityCount(), 60);
    const QVariantList rows = c.p.activityRows();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("Line 69")) << "newest first";
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("kind")].toString(), QStringLiteral("boost"));
    // The expected time is built with the fixture's own clock and locale, so the check does not
    // depend on a fixed time zone or format.
    const QDateTime t = c.f.clock.local(c.model->activity().front().time);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("time")].toString(), c.f.clock.locale().toString(t.time(), QLocale::ShortFormat));
}

TEST(AutopilotCardPresenter, OpenAtLoginNudge) {
    CardFixture c;
    EXPECT_TRUE(c.p.nudgeShown());
    c.loginAnswer = QStringLiteral("Allow Tavimo+ in System Settings › General › Login Items.");
    int notices = 0;
    QObject::connect(c.model.get(), &AppModel::changed, [&] { ++notices; });
    c.p.turnOnOpenAtLogin();
    EXPECT_EQ(c.model->message(), c.loginAnswer);
    EXPECT_TRUE(c.p.nudgeShown()) << "stays while the item is not enabled";
    EXPECT_GE(notices, 1);

    // Without an answer the callback enables the item. That must also remove the message left by
    // the first try, and the nudge goes away. Both clicks asked for true.
    c.loginAnswer.reset();
    c.p.turnOnOpenAtLogin();
    EXPECT_EQ(c.loginCalls, (QList<bool>{true, true}));
    EXPECT_FALSE(c.model->message());
    EXPECT_FALSE(c.p.nudgeShown());

    c.f.learning.setLearnRestarts(false);
    // The item has to leave the enabled state again, otherwise the nudge would be hidden already
    // and the check would not show the effect of the learning switch.
    c.login.current = LoginItem::Status::requiresApproval;
    EXPECT_FALSE(c.p.nudgeShown()) << "restart learning off";
}

TEST(AutopilotCardPresenter, StatusAndTimer) {
    CardFixture c;
    c.model->setAutoBoostEnabled(false);
    EXPECT_EQ(c.p.statusText(), QStringLiteral("Off"));
    EXPECT_EQ(c.p.idleLine(), QStringLiteral("Off – turn it on in Settings."));
    EXPECT_FALSE(c.p.timerShown());

    c.model->setAiActive(true);
    // 125 s ago reads as 2:05. Autopilot is still switched off here, and the full boost is shown
    // all the same.
    c.model->setBoostStarted(c.f.clock.now().addSecs(-125));
    EXPECT_EQ(c.p.statusText(), QStringLiteral("Full boost"));
    EXPECT_TRUE(c.p.timerShown());
    EXPECT_EQ(c.p.timer(), QStringLiteral("2:05"));
    // The start time stays set, so it is the end of the boost alone that hides the timer.
    c.model->setAiActive(false);
    EXPECT_FALSE(c.p.timerShown()) << "only while busy";
}

#include "ui/RestartChart.h"

#include <QImage>
#include <QPainter>

// The chart with all values 0 draws a flat line 1 point above its bottom edge, and
// nothing above it but the faint area under it.
TEST(RestartChart, FlatLineOfZeros) {
    RestartChart chart;
    chart.setSize(QSizeF(80, 30));
    chart.setColor(Qt::black);
    chart.setValues({0.0, 0.0, 0.0});
    QImage image(80, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        chart.paint(&painter);
    }
    EXPECT_LT(qGray(image.pixel(40, 29)), 100) << "the line, 1 point above the bottom";
    EXPECT_EQ(image.pixel(40, 20), qRgb(255, 255, 255)) << "nothing above it";

    // A rising series: the largest value 2 points below the top at the right edge.
    chart.setValues({10.0, 40.0});
    // Wipes the flat line of the first series, which would otherwise still be in the image.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart.paint(&painter);
    }
    // With the scaling from ChartPoints, 10 lies at 30 - 6.75 - 1 = 22.25 on the left and 40 at 2
    // on the right. Near x 78 the line is therefore close to row 2, while the same row at the left
    // edge stays white.
    EXPECT_LT(qGray(image.pixel(78, 2)), 128);
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
}
