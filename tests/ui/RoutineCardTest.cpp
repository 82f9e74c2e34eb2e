/*
 * Checks the card that suggests routines and lists the running ones, at three levels. `compose` is
 * tested as a plain function from routines, days and modes to rows. The presenter is tested over
 * real routines and a hub model, where accepting or turning off has to save the decision, log a
 * line and redraw other presenters of the same routines. The view tests load the QML card, and the
 * Autopilot card around it, and look for the resulting texts. Modes and defaults shared by the
 * whole process are set back after the tests that change them.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "support/AppModelFixture.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/RoutineCardPresenter.h"
#include "ui/RoutineCardText.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::routine_card;

namespace {

// The day shown is one more than the days already passed: 0 days reads "day 1" and 6 days reads
// "day 7". From 7 days on there is no such line.
const QString kLearning1 = QStringLiteral(
    "Learning your routine – day 1 of 7. After a week it suggests what Autopilot can do for you in Boost, VRAM, Disk "
    "and Network.");
const QString kLearning7 = QStringLiteral(
    "Learning your routine – day 7 of 7. After a week it suggests what Autopilot can do for you in Boost, VRAM, Disk "
    "and Network.");

// Id, title and detail are the same for each state, so a difference between two composed rows
// comes from the state, the modes or the day alone.
Routine routine(Routine::State state) {
    return {QStringLiteral("boost:blender"), RoutineSection::boost, QStringLiteral("Blender gets busy around 9 PM"),
            QStringLiteral("Boost it."), state};
}

// A hub whose routines learned that Blender is boosted around 10 AM, over a week;
// `fresh` leaves them on the first day of learning.
struct Hub {
    // Declared before the model, so it is destroyed after it: the model is made from this fixture.
    test::AppModelFixture f;
    std::unique_ptr<AppModel> model;
    explicit Hub(bool fresh = false) {
        // Seven boosts exactly 86400 seconds apart fall at the same time of day, which is what
        // makes a routine out of them. The model is made afterwards, so it starts with the
        // suggestion already there.
        if (!fresh)
            for (int day = 0; day < 7; ++day) {
                f.routines.noteBoost(QStringLiteral("Blender"));
                f.clock.advance(86400);
            }
        model = f.make();
    }
    // The newest entry stands first in the activity list. The list must not be empty.
    const ActivityEvent& lastLine() const { return model->activity().front(); }
    // Counts exact matches over the whole list, so a line logged twice for one press shows up as
    // 2.
    int lines(const QString& text) const {
        return int(std::count_if(model->activity().begin(), model->activity().end(),
                                 [&](const ActivityEvent& e) { return e.text == text; }));
    }
};

// The id learned from a boost of "Blender": the section, then the name in lower case. It is also
// the id the `routine` helper uses, so both kinds of test can share it.
const QString kId = QStringLiteral("boost:blender");

} // namespace

// Each case gives the section, its routines, the days since learning began and the two modes, then
// the expected learning line and rows. A row holds the id, whether it is a suggestion, the title
// and the detail.
TEST(RoutineCardText, Composition) {
    using S = Routine::State;
    struct Case {
        RoutineSection section;
        QList<Routine> list;
        int days;
        bool autopilot, geek;
        QString learning;
        QList<Row> rows;
    };
    // The title does not depend on the state, so one copy serves the expectations of all cases.
    const QString title = routine(S::on).title;
    const Case cases[] = {
        // The Boost card counts the first week while nothing is learned; then it is gone.
        {RoutineSection::boost, {}, 0, true, false, kLearning1, {}},
        {RoutineSection::boost, {}, 6, false, true, kLearning7, {}},
        {RoutineSection::boost, {}, 7, true, false, {}, {}},
        {RoutineSection::boost, {}, 40, true, true, {}, {}},
        // The other cards draw nothing while empty, also in the first week.
        {RoutineSection::vram, {}, 0, true, false, {}, {}},
        {RoutineSection::disk, {}, 6, false, true, {}, {}},
        {RoutineSection::network, {}, 0, true, true, {}, {}},
        // A suggestion: the note only while Autopilot is off, in both modes.
        {RoutineSection::boost, {routine(S::suggested)}, 7, true, false, {}, {{kId, true, title, "Boost it."}}},
        {RoutineSection::boost, {routine(S::suggested)}, 7, false, false, {},
         {{kId, true, title, "Boost it. (Runs when Autopilot is on.)"}}},
        {RoutineSection::boost, {routine(S::suggested)}, 0, false, true, {},
         {{kId, true, title, "Boost it. (Runs when Autopilot is on.)"}}},
        // A running routine: only its title in Simple mode; in Geek mode its detail.
        {RoutineSection::boost, {routine(S::on)}, 7, false, false, {}, {{kId, false, title, {}}}},
        {RoutineSection::boost, {routine(S::on)}, 6, true, false, {}, {{kId, false, title, {}}}},
        {RoutineSection::boost, {routine(S::on)}, 7, true, true, {}, {{kId, false, title, "Boost it."}}},
        {RoutineSection::vram, {routine(S::on)}, 0, false, true, {},
         {{kId, false, title, "Boost it. Paused – Autopilot is off."}}},
    };
    for (const Case& c : cases) {
        // The section given to `compose` decides about the learning line alone; the VRAM case at
        // the end gets its row although the routine itself belongs to Boost.
        const Composition got = compose(c.section, c.list, c.days, c.autopilot, c.geek);
        const std::string at = "section " + std::to_string(int(c.section)) + " day " + std::to_string(c.days) +
                               (c.autopilot ? " on" : " off") + (c.geek ? " geek" : " simple");
        EXPECT_EQ(got.learningLine, c.learning) << at;
        EXPECT_EQ(got.rows, c.rows) << at;
        // The card is shown exactly when it has a learning line or at least one row, so an empty
        // composition takes no room.
        EXPECT_EQ(got.shown(), !c.learning.isEmpty() || !c.rows.isEmpty()) << at;
    }
    // Two routines keep their order.
    Routine second = routine(Routine::State::suggested);
    // A different id keeps the two apart. The running one is given first and the suggestion
    // second, and the rows must not be sorted by state.
    second.id = QStringLiteral("boost:logic");
    const Composition two = compose(RoutineSection::boost, {routine(S::on), second}, 9, true, true);
    ASSERT_EQ(two.rows.size(), 2);
    EXPECT_EQ(two.rows[0].id, kId);
    EXPECT_EQ(two.rows[1].id, "boost:logic");
}

// The names are matched exactly: a capital letter or an empty text gives no section and does not
// fall back to Boost.
TEST(RoutineCardText, SectionNames) {
    EXPECT_EQ(sectionNamed("boost"), RoutineSection::boost);
    EXPECT_EQ(sectionNamed("vram"), RoutineSection::vram);
    EXPECT_EQ(sectionNamed("disk"), RoutineSection::disk);
    EXPECT_EQ(sectionNamed("network"), RoutineSection::network);
    EXPECT_EQ(sectionNamed("Boost"), std::nullopt);
    EXPECT_EQ(sectionNamed(""), std::nullopt);
}

// Anything that reacts to the log line must already find the decision saved. The test therefore
// looks at the store from inside the `logged` signal, not after the call returns.
TEST(RoutineCardPresenter, YesSavesBeforeTheLogLine) {
    Hub h;
    RoutineCardPresenter p;
    p.setRoutines(&h.f.routines);
    p.setModel(h.model.get());
    ASSERT_EQ(p.composition().rows.size(), 1);
    EXPECT_TRUE(p.composition().rows[0].suggested);

    const int before = h.f.routines.version();
    // Neither start value can pass the checks below, so the test also fails if the signal never
    // comes.
    int versionAtLine = -1;
    std::optional<bool> storedAtLine;
    // Connected without a context object, so the lambda runs directly during the emission and sees
    // the state of that very moment.
    QObject::connect(&h.f.routines, &Routines::logged, [&] {
        versionAtLine = h.f.routines.version();
        // Decodes what the defaults hold instead of asking the routines object, which would also
        // know a decision that it had not written yet.
        const auto stored = RoutinesStore::decoded(h.f.defaults.data(QString::fromLatin1(Routines::key)).value_or(""));
        if (stored && stored->decisions.contains(kId)) storedAtLine = stored->decisions.value(kId);
    });
    p.accept(kId);
    // The version rises by one with each save, so a second save before the line would show as
    // `before + 2`.
    EXPECT_EQ(versionAtLine, before + 1) << "saved once, before the line";
    EXPECT_EQ(storedAtLine, true);
    EXPECT_EQ(h.lastLine().icon, "checkmark.circle");
    EXPECT_EQ(h.lastLine().text, "Routine on – Autopilot does it from now on");
    EXPECT_EQ(h.lastLine().kind, ActivityEvent::Kind::info);
    ASSERT_EQ(p.composition().rows.size(), 1);
    EXPECT_FALSE(p.composition().rows[0].suggested) << "now a running row";
}

// The same call serves both buttons. On a suggestion it declines, and after an accept it stops a
// running routine; both store a decision of false and log the same line.
TEST(RoutineCardPresenter, NoThanksAndStop) {
    const QString off = QStringLiteral("Routine turned off");
    {
        Hub h;
        RoutineCardPresenter p;
        p.setRoutines(&h.f.routines);
        p.setModel(h.model.get());
        const int before = h.f.routines.version();
        p.turnOff(kId);
        // The fallback is true, so a decision that is missing altogether fails the check just as a
        // wrong one does.
        EXPECT_EQ(h.f.routines.store().decisions.value(kId, true), false);
        EXPECT_EQ(h.f.routines.version(), before + 1);
        EXPECT_EQ(h.lastLine().icon, "xmark.circle");
        EXPECT_EQ(h.lastLine().text, off);
        EXPECT_EQ(h.lastLine().kind, ActivityEvent::Kind::info);
        EXPECT_FALSE(p.shown()) << "a declined routine leaves the card";
    }
    {
        Hub h;
        RoutineCardPresenter p;
        p.setRoutines(&h.f.routines);
        p.setModel(h.model.get());
        p.accept(kId);
        // The accept has logged a line of its own with another text, so the count below covers the
        // stop alone.
        p.turnOff(kId);
        EXPECT_EQ(h.f.routines.store().decisions.value(kId, true), false);
        EXPECT_EQ(h.lines(off), 1) << "one line per Stop";
        EXPECT_TRUE(p.composition().rows.isEmpty());
    }
}

// Two presenters over the same routines and model stand for the card being open in two places at
// once.
TEST(RoutineCardPresenter, FollowsRoutinesHubAndMode) {
    Hub h;
    RoutineCardPresenter panel, window;
    for (RoutineCardPresenter* p : {&panel, &window}) {
        p->setRoutines(&h.f.routines);
        p->setModel(h.model.get());
    }
    // Watches the presenter that is not pressed, so the signal can only have come by way of the
    // shared routines.
    QSignalSpy redrawn(&window, &RoutineCardPresenter::changed);
    panel.accept(kId);
    ASSERT_EQ(window.composition().rows.size(), 1);
    EXPECT_FALSE(window.composition().rows[0].suggested) << "an answer in one redraws the other";
    EXPECT_GE(redrawn.count(), 1);

    window.setGeek(true);
    // Autopilot is on at this point, so the Geek detail equals the routine's own text with nothing
    // added. Turning it off has to append the pause note without any call to the presenter.
    EXPECT_EQ(window.composition().rows[0].detail, h.f.routines.routines(RoutineSection::boost)[0].detail);
    h.model->setAutoBoostEnabled(false);
    EXPECT_TRUE(window.composition().rows[0].detail.endsWith(" Paused – Autopilot is off."));

    // A tick that changes nothing the card draws does not redraw it.
    redrawn.clear();
    h.model->tick();
    EXPECT_EQ(redrawn.count(), 0);

    // Nothing was learned for VRAM, and a name that is no section at all has to hide the card in
    // the same way.
    window.setSection(QStringLiteral("vram"));
    EXPECT_FALSE(window.shown());
    window.setSection(QStringLiteral("elsewhere"));
    EXPECT_FALSE(window.shown());
}

namespace {

enum class Scene { learning, suggestion, running };

QString sceneName(Scene s) {
    return s == Scene::learning ? QStringLiteral("learning")
           : s == Scene::suggestion ? QStringLiteral("suggestion")
                                    : QStringLiteral("running");
}

} // namespace

// Each scene is drawn in each look with a hub of its own, so no decision or learned boost carries
// over from one picture to the next.
TEST(RoutineCardView, ScenesInEveryLook) {
    for (const Scene scene : {Scene::learning, Scene::suggestion, Scene::running})
        for (const test::Look look : test::kLooks) {
            // The learning scene needs the first day, and the other two need the finished week
            // with its routine.
            Hub hub(scene == Scene::learning);
            // Accepted on the routines directly, before the view exists, so the card loads with a
            // running row.
            if (scene == Scene::running) hub.f.routines.accept(kId);
            // With Autopilot off both notes can appear: when a suggestion would run, and that a
            // running routine is paused.
            hub.model->setAutoBoostEnabled(false);
            // Stored for the whole process and not in the hub, which is why both settings are put
            // back after the loops.
            AppStorage::shared().setGeekMode(look.geek);
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            const QVariantMap props{{QStringLiteral("model"), QVariant::fromValue<QObject*>(hub.model.get())},
                                    {QStringLiteral("routines"), QVariant::fromValue<QObject*>(&hub.f.routines)}};
            ASSERT_NE(h.load(QStringLiteral("RoutineCard.qml"), props, QSize(340, 10)), nullptr) << joined(h.warnings());
            test::settleFrame(h);
            const QString at = sceneName(scene) + look.suffix();
            EXPECT_TRUE(h.warnings().isEmpty()) << at.toStdString() << joined(h.warnings());
            EXPECT_TRUE(h.root()->isVisible());
            // The detail that the learned routine really has, unlike the short text of the
            // composition cases.
            const QString detail = QStringLiteral("Get ready for it and boost it the moment it starts, without waiting.");
            switch (scene) {
            case Scene::learning:
                EXPECT_NE(h.findText(kLearning1), nullptr) << at.toStdString();
                break;
            case Scene::suggestion:
                EXPECT_NE(h.findText(QStringLiteral("Learned this week")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Blender gets busy around 10 AM most days")), nullptr);
                EXPECT_NE(h.findText(detail + QStringLiteral(" (Runs when Autopilot is on.)")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Yes, do it automatically")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("No thanks")), nullptr);
                break;
            case Scene::running:
                EXPECT_NE(h.findText(QStringLiteral("Blender gets busy around 10 AM most days")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Stop")), nullptr);
                // Compares presence with the mode, so it demands the detail in Geek mode and its
                // absence in Simple mode.
                EXPECT_EQ(h.findText(detail + QStringLiteral(" Paused – Autopilot is off.")) != nullptr, look.geek)
                    << at.toStdString();
                break;
            }
            EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("RoutineCard-") + at)).isNull());
        }
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}

TEST(RoutineCardView, AnswersAndEmptySections) {
    Hub hub;
    test::ViewHarness h;
    const QVariantMap props{{QStringLiteral("model"), QVariant::fromValue<QObject*>(hub.model.get())},
                            {QStringLiteral("routines"), QVariant::fromValue<QObject*>(&hub.f.routines)}};
    ASSERT_NE(h.load(QStringLiteral("RoutineCard.qml"), props, QSize(340, 10)), nullptr);
    h.settle();
    // Emits the button's signal by name, which tests what the button is wired to without depending
    // on where it is drawn.
    QMetaObject::invokeMethod(test::itemNamed(h.root(), QStringLiteral("acceptRoutine")), "clicked");
    h.settle();
    EXPECT_NE(h.findText(QStringLiteral("Stop")), nullptr) << "the suggestion became a running row";
    EXPECT_EQ(h.findText(QStringLiteral("No thanks")), nullptr);
    QMetaObject::invokeMethod(test::itemNamed(h.root(), QStringLiteral("stopRoutine")), "clicked");
    h.settle();
    // Stopping removes the only row, and the first week is over, so no learning line takes its
    // place and the whole card hides.
    EXPECT_FALSE(h.root()->isVisible()) << "nothing left to show";
    EXPECT_EQ(hub.lines(QStringLiteral("Routine turned off")), 1);
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());

    // The VRAM card stays out of sight in the first week.
    Hub fresh(true);
    // A second harness leaves the first card untouched. The fresh hub is on the day when a Boost
    // card would show its learning line, so it is the section that keeps this one hidden.
    test::ViewHarness v;
    QVariantMap vram{{QStringLiteral("model"), QVariant::fromValue<QObject*>(fresh.model.get())},
                     {QStringLiteral("routines"), QVariant::fromValue<QObject*>(&fresh.f.routines)},
                     {QStringLiteral("section"), QStringLiteral("vram")}};
    ASSERT_NE(v.load(QStringLiteral("RoutineCard.qml"), vram, QSize(340, 10)), nullptr);
    v.settle();
    EXPECT_FALSE(v.root()->isVisible());
    EXPECT_TRUE(v.warnings().isEmpty()) << joined(v.warnings());
}

// The card is embedded here and gets no routines from its host, so the test finds it by name and
// sets them from outside.
TEST(RoutineCardView, InsideTheAutopilotCard) {
    Hub hub(true);
    // The fixture's defaults replace the shared ones before the card loads. They belong to `hub`,
    // which ends with this test, so the last line takes them out again.
    Defaults::setShared(&hub.f.defaults);
    test::ViewHarness h;
    const QVariantMap props{{QStringLiteral("model"), QVariant::fromValue<QObject*>(hub.model.get())}};
    ASSERT_NE(h.load(QStringLiteral("AutopilotCard.qml"), props, QSize(372, 10)), nullptr);
    test::settleFrame(h);
    // In the app the card shows the shared routines; here the fixture's, on their first day.
    QQuickItem* card = test::itemNamed(h.root(), QStringLiteral("routineCard"));
    ASSERT_NE(card, nullptr);
    card->setProperty("routines", QVariant::fromValue<QObject*>(&hub.f.routines));
    // Needed a second time, because the learning line follows from the routines set just above and
    // not from those the card loaded with.
    test::settleFrame(h);
    QQuickItem* line = test::itemNamed(h.root(), QStringLiteral("learningLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->property("text").toString(), kLearning1);
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    Defaults::setShared(nullptr);
}
