/*
 * These tests cover the smart guard card at three levels: the text functions, the presenter over a
 * guard with scripted runaway apps, and the QML card in every look. The guard owns the list of
 * runaways; the presenter reads it and passes calm, quit and ignore back by pid, so most tests
 * issue a command and then inspect both the guard and the fakes behind it. The scene gives its
 * first app pid 7 and the next pid 8. Each guard is declared before the presenter or harness that
 * points to it, so it is destroyed after them.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "SmartGuardScene.h"
#include "ui/AppStorage.h"
#include "support/HeldQueues.h"
#include "ui/SmartGuardCardPresenter.h"
#include "ui/SmartGuardCardText.h"
#include "support/TestText.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tavimo;
using namespace tavimo::smart_guard_card;
using test::Guard;

namespace {

// Name, reason and time are fixed, so only the pid and the calmed flag can affect a result.
Runaway entry(std::int32_t pid, bool calmed) {
    return {pid, QStringLiteral("App"), QStringLiteral("Busy."), QDateTime(QDate(2026, 3, 2), QTime(9, 0)), calmed};
}

} // namespace

TEST(SmartGuardCardText, Summary) {
    struct Case {
        std::vector<Runaway> runaways;
        bool forecast;
        QString trend, summary;
    };
    const QString trend = QStringLiteral("Memory 71% · steady");
    // The rows fix the order of precedence: apps still stuck, then the memory forecast, then the
    // trend line, then "Watching…". Calmed entries are not counted, so three entries with one
    // calmed give "2 apps stuck", and a single calmed one lets "Memory low" through.
    const Case cases[] = {
        {{}, false, {}, "Watching…"},
        {{entry(1, false)}, true, trend, "1 app stuck"},
        {{entry(1, false), entry(2, true)}, false, {}, "1 app stuck"},
        {{entry(1, false), entry(2, true), entry(3, false)}, true, trend, "2 apps stuck"},
        {{entry(2, true)}, true, trend, "Memory low"},
        {{entry(2, true)}, false, {}, "Watching…"},
        {{entry(2, true)}, false, trend, trend},
        {{}, false, trend, trend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summary(c.runaways, c.forecast, c.trend), c.summary) << c.runaways.size() << " " << c.forecast;
}

TEST(SmartGuardCardText, ProtectionAndRows) {
    struct Case {
        bool protecting;
        std::optional<QString> name;
        QString line;
    };
    // The name is cut at the first " Helper", whatever follows, so "Traktor Helpers" also becomes
    // "Traktor". The match is case-sensitive, which leaves "Traktor helper" whole. Without
    // protection, or without a name, the line is empty.
    const Case cases[] = {
        {true, QStringLiteral("Logic Pro"), "Protecting Logic Pro"},
        {true, QStringLiteral("Traktor Helper (Audio) Helper"), "Protecting Traktor"},
        {true, QStringLiteral("Traktor helper"), "Protecting Traktor helper"},
        {true, QStringLiteral("Traktor Helpers"), "Protecting Traktor"},
        {false, QStringLiteral("Logic Pro"), ""},
        {true, std::nullopt, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(protectionLine(c.protecting, c.name), c.line) << c.name.value_or("none").toStdString();

    // The flag is what separates a red forecast from an orange one.
    EXPECT_EQ(forecastColour(true), "red");
    EXPECT_EQ(forecastColour(false), "orange");
    EXPECT_EQ(rowTitle(entry(1, false)), "App looks stuck");
    EXPECT_EQ(rowIcon(entry(1, false)), "exclamationmark.triangle.fill");
    EXPECT_EQ(rowTitle(entry(1, true)), "App – calmed");
    EXPECT_EQ(rowIcon(entry(1, true)), "tortoise");
}

TEST(SmartGuardCardPresenter, ForecastAndProtection) {
    Guard g;
    SmartGuardCardPresenter p;
    p.setGuardian(g.guard.get());
    EXPECT_EQ(p.summary(), "Watching…");
    EXPECT_FALSE(p.forecastShown());
    EXPECT_TRUE(p.topApps().isEmpty()) << "no bullets without a forecast";
    EXPECT_EQ(p.protectionLine(), "");

    // The scene puts 15 of 16 GB in use under memory pressure, with the music app holding 6 GB and
    // the browser 3 GB. The music app must therefore lead the bullets. No app is listed as stuck,
    // so the summary falls through to the forecast.
    g.musicAndFullMemory();
    EXPECT_EQ(p.summary(), "Memory low");
    EXPECT_EQ(p.protectionLine(), "Protecting Ableton Live 12 Suite");
    EXPECT_EQ(p.forecastTitle(), "Memory is full");
    EXPECT_EQ(p.forecastColour(), "red");
    ASSERT_FALSE(p.topApps().isEmpty());
    EXPECT_TRUE(p.topApps()[0].startsWith("• Ableton Live 12 Suite")) << p.topApps()[0].toStdString();

    g.guard->setPerformanceEnabled(false);
    EXPECT_EQ(p.protectionLine(), "") << "performance mode off: no protection line";
}

TEST(SmartGuardCardPresenter, CalmDown) {
    {
        // No held queues are passed, so each calm has finished by the time the call returns and
        // can be checked at once.
        Guard g({QStringLiteral("Render")});
        SmartGuardCardPresenter p;
        p.setGuardian(g.guard.get());
        ASSERT_EQ(g.guard->runaways().size(), 1u);
        // The fake refuses to move pid 7 to the background. The entry must stay unmarked, since
        // the flag states what really happened to the process.
        g.control.refuseBackground = {7};
        p.calm(7);
        EXPECT_FALSE(g.guard->runaways()[0].calmed) << "refused: nothing changes";
        EXPECT_EQ(p.summary(), "1 app stuck");

        // With the refusal lifted the same call succeeds, so a failed attempt does not block a
        // later one.
        g.control.refuseBackground.clear();
        p.calm(7);
        EXPECT_TRUE(g.control.background.count(7));
        EXPECT_TRUE(g.guard->runaways()[0].calmed);
        EXPECT_NE(p.summary(), "1 app stuck") << "a calmed app no longer counts";
        const QVariantMap row = p.rows()[0].toMap();
        EXPECT_EQ(row.value("title").toString(), "Render – calmed");
        EXPECT_TRUE(row.value("calmed").toBool());
    }
    {
        // The entry changed or left the list while the call ran: nothing is marked.
        Guard g({QStringLiteral("Render"), QStringLiteral("Encode")});
        ASSERT_EQ(g.guard->runaways().size(), 2u);
        // Only the copy is altered, so it keeps the pid but no longer equals the listed entry.
        // Matching by pid alone would mark it wrongly.
        Runaway changed = g.guard->runaways()[0];
        changed.reason = QStringLiteral("Something else.");
        g.guard->calm(changed);
        EXPECT_FALSE(g.guard->runaways()[0].calmed);
        EXPECT_FALSE(g.guard->runaways()[1].calmed);
        // This is a copy, not a reference, because the next call removes the entry from the
        // guard's list.
        const Runaway gone = g.guard->runaways()[1];
        g.guard->ignoreToday(gone);
        g.guard->calm(gone);
        ASSERT_EQ(g.guard->runaways().size(), 1u);
        EXPECT_FALSE(g.guard->runaways()[0].calmed);
    }
}

TEST(SmartGuardCardPresenter, QuitAsksFirst) {
    Guard g({QStringLiteral("Render")});
    g.apps.run(7);
    SmartGuardCardPresenter p;
    p.setGuardian(g.guard.get());
    // Asking only opens the question; the checks after the cancel show that no request was sent,
    // no process was changed and the entry is still listed.
    p.askQuit(7);
    EXPECT_TRUE(p.quitPending());
    EXPECT_EQ(p.quitTitle(), "Quit Render?");
    p.cancelQuit();
    EXPECT_FALSE(p.quitPending());
    EXPECT_EQ(g.guard->runaways().size(), 1u);
    EXPECT_TRUE(g.apps.quitRequests.empty());
    EXPECT_TRUE(g.control.changes.empty());

    p.askQuit(7);
    // Confirming sends one quit request and also takes the entry off the list, so the card has no
    // row left.
    p.confirmQuit();
    EXPECT_FALSE(p.quitPending());
    EXPECT_EQ(g.apps.quitRequests, std::vector<std::int32_t>{7});
    EXPECT_TRUE(g.guard->runaways().empty());
    EXPECT_TRUE(p.rows().isEmpty());

    // The first guard's list is now empty, so ignoring needs a fresh one. It takes effect at once,
    // with no confirmation step.
    Guard h({QStringLiteral("Render")});
    SmartGuardCardPresenter q;
    q.setGuardian(h.guard.get());
    q.ignoreToday(7);
    EXPECT_TRUE(h.guard->runaways().empty());
}

TEST(SmartGuardCardView, EveryLook) {
    for (const bool busy : {false, true})
        for (const test::Look look : test::kLooks) {
            Guard g(busy ? QStringList{QStringLiteral("Render"), QStringLiteral("Encode")} : QStringList{});
            if (busy) {
                // Both apps are still listed after this, and calming the second leaves Render as
                // the only one counted. That is why the busy card says "1 app stuck" while it
                // shows two rows, and why the forecast appears in its own title but not in the
                // summary.
                g.musicAndFullMemory();
                g.guard->calm(g.guard->runaways()[1]);
            }
            // Geek mode and dark mode are global, so they are set before the card is loaded.
            AppStorage::shared().setGeekMode(look.geek);
            test::ViewHarness::setDark(look.dark);
            test::ViewHarness h;
            const QVariantMap props{{QStringLiteral("guardian"), QVariant::fromValue<QObject*>(g.guard.get())}};
            ASSERT_NE(h.load(QStringLiteral("SmartGuardCard.qml"), props, QSize(340, 10)), nullptr)
                << joined(h.warnings());
            test::settleFrame(h);
            const QString at = (busy ? QStringLiteral("busy") : QStringLiteral("quiet")) + look.suffix();
            EXPECT_TRUE(h.warnings().isEmpty()) << at.toStdString() << joined(h.warnings());
            EXPECT_NE(h.findText(QStringLiteral("Smart guard")), nullptr);
            if (!busy) {
                EXPECT_NE(h.findText(QStringLiteral("Watching…")), nullptr);
                // The quiet card keeps these items in its tree and hides them, so the check is for
                // visibility, not absence.
                EXPECT_FALSE(h.findObject(QStringLiteral("forecast"))->isVisible());
                EXPECT_FALSE(h.findObject(QStringLiteral("protectionLine"))->isVisible());
            } else {
                EXPECT_NE(h.findText(QStringLiteral("1 app stuck")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Protecting Ableton Live 12 Suite")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Memory is full")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Render looks stuck")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Encode – calmed")), nullptr);
                EXPECT_EQ(h.findText(QStringLiteral("Calm down")) != nullptr, true);
            }
            // Comparing with an empty list makes a failure print the texts that do not fit.
            EXPECT_EQ(test::textsThatDoNotFit(h.root()), QStringList()) << at.toStdString();
            EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("SmartGuardCard-") + at)).isNull());
        }
    // Puts the shared settings back so that later tests start from the plain light look.
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}

TEST(SmartGuardCardView, QuitAlert) {
    for (const test::Look look : test::kLooks) {
        Guard g({QStringLiteral("Render")});
        AppStorage::shared().setGeekMode(look.geek);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        const QVariantMap props{{QStringLiteral("guardian"), QVariant::fromValue<QObject*>(g.guard.get())}};
        ASSERT_NE(h.load(QStringLiteral("SmartGuardCard.qml"), props, QSize(340, 200)), nullptr);
        h.settle();
        // Emits the button's signal by name, so the test does not depend on where the button is
        // laid out.
        QMetaObject::invokeMethod(test::itemNamed(h.root(), QStringLiteral("quitButton")), "clicked");
        test::settleFrame(h);
        // The alert is searched for in the whole window, while the card's own texts are looked up
        // with findText.
        EXPECT_NE(h.findTextInWindow(QStringLiteral("Quit Render?")), nullptr);
        EXPECT_NE(h.findTextInWindow(QStringLiteral("Unsaved work may be lost.")), nullptr);
        EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("SmartGuardCard-quit") + look.suffix())).isNull());
        QMetaObject::invokeMethod(h.findObject(QStringLiteral("cancelQuitButton")), "clicked");
        h.settle();
        EXPECT_EQ(g.guard->runaways().size(), 1u) << "cancel quits nothing";
        EXPECT_TRUE(g.apps.quitRequests.empty() && g.control.changes.empty());
        EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    }
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}

// The card's Calm returns before the process is moved (a move can wait on the kernel): the
// move waits on the background queue, and the entry is marked once it has run.
TEST(SmartGuardCardPresenter, CalmMovesTheProcessOffTheMainThread) {
    // Declared before the guard, which is given its queues, so that it outlives the guard.
    test::HeldQueues queues;
    Guard g({QStringLiteral("Render")}, &queues);
    SmartGuardCardPresenter p;
    p.setGuardian(g.guard.get());
    ASSERT_EQ(g.guard->runaways().size(), 1u);
    // From here each stage is released by hand. The call itself only sets the calming flag;
    // neither the process nor the entry has changed yet.
    p.calm(7);
    EXPECT_TRUE(g.control.changes.empty()) << "no process moved on the main thread";
    EXPECT_TRUE(g.guard->calming());
    EXPECT_FALSE(g.guard->runaways()[0].calmed);
    // Runs the move alone. The entry stays unmarked because the result still has to come back
    // through the main queue.
    queues.runBackground();
    EXPECT_TRUE(g.control.background.count(7));
    EXPECT_FALSE(g.guard->runaways()[0].calmed);
    // Delivers the result: the entry is marked and the calming flag drops. Running the main queue
    // before the background one would have nothing to deliver.
    queues.runMain();
    EXPECT_TRUE(g.guard->runaways()[0].calmed);
    EXPECT_FALSE(g.guard->calming());
}
