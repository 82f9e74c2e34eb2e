/*
 * Checks the update row of the About view, and the alert that lists what is new. RowFixture
 * supplies a WebUpdater with scratch defaults, held background work and a list in place of a
 * browser. The first test drives the presenter through switch, check, failure and download; the
 * second loads AboutView.qml in each state, mode and look. The alert needs no updater, only its
 * two texts.
 */
#include "ViewHarness.h"
#include "platform/Defaults.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/UpdateRowPresenter.h"
#include "update/AppBundle.h"
#include "update/WebUpdater.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// An updater whose background work is held, never run, so each state stays as set.
struct RowFixture {
    // The order of the members matters. The defaults file lies in `dir`, and `updater` is built by
    // services(), which takes the addresses of `defaults` and `bundle`, so it stays last and is
    // destroyed first.
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    AppBundle bundle{QString()};
    std::vector<std::function<void()>> held;
    QList<QUrl> opened;
    WebUpdater updater{services()};

    RowFixture() { Defaults::setShared(&defaults); }
    // Geek mode is reset while this fixture's defaults are still the shared ones. The shared
    // pointer is then cleared before the object it points to is destroyed.
    ~RowFixture() {
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
    }
    WebUpdater::Services services() {
        WebUpdater::Services s;
        s.defaults = &defaults;
        s.bundle = &bundle;
        // Links are recorded rather than opened, so a test can compare the exact address.
        s.openURL = [this](const QUrl& url) { opened << url; };
        auto hold = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        auto holdLater = [this](double, QObject*, std::function<void()> work) { held.push_back(std::move(work)); };
        // Work for the second queue is dropped; the other three keep theirs in `held`.
        s.queues = WebUpdater::Queues{hold, [](QObject*, std::function<void()>) {}, holdLater, holdLater};
        return s;
    }
    // Reports a failed install directly, with no check or download before it. Index 1 picks the
    // outcome that carries a sentence, here the one that asks the user to download by hand, and
    // the release supplies the address for that.
    void fail() {
        WebUpdater::Release release{QStringLiteral("2.0"), 20, QStringLiteral("https://tavimo.larkmoor.com/update/Tavimo-2.0.zip"),
                                    QString(64, u'a'), 1000, std::nullopt};
        updater.finishInstall(WebUpdater::InstallOutcome(std::in_place_index<1>, WebUpdater::manualSentence(QStringLiteral("2.0"))),
                              release);
    }
};

} // namespace

TEST(UpdateRow, PresenterFollowsTheUpdaterAndTheSwitch) {
    RowFixture f;
    UpdateRowPresenter p(&f.updater, &f.defaults);
    int changes = 0;
    QObject::connect(&p, &UpdateRowPresenter::changed, [&] { ++changes; });
    // Nothing is stored yet in the fresh defaults file, so automatic updates are on by default.
    EXPECT_TRUE(p.autoUpdate());
    EXPECT_FALSE(p.statusShown());
    EXPECT_FALSE(p.downloadShown());

    p.setAutoUpdate(false);
    // The stored value is optional, and this passes only if false was really written; a missing
    // value would not equal false.
    EXPECT_EQ(f.defaults.optionalBool(QStringLiteral("autoUpdate")), false);
    EXPECT_FALSE(p.autoUpdate());

    p.checkForUpdates();
    EXPECT_TRUE(p.statusShown());
    EXPECT_EQ(p.status(), QStringLiteral("Checking for updates…"));
    // The one piece of held work is the check itself. It never runs, so the status stays at
    // "Checking".
    EXPECT_EQ(f.held.size(), 1u);
    EXPECT_FALSE(p.downloadShown());

    f.fail();
    // The failure replaces the checking status and brings up the Download button, which was absent
    // during the check.
    EXPECT_TRUE(p.downloadShown());
    EXPECT_EQ(p.status(), QStringLiteral("Version 2.0 is available. Click Download to get it."));
    p.download();
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://tavimo.larkmoor.com/update/Tavimo-2.0.zip"))});
    // The switch, the check and the failure each change what the row shows. This is a lower bound,
    // so extra signals are fine.
    EXPECT_GE(changes, 3);
}

TEST(UpdateRow, InTheAboutViewInEveryMode) {
    enum class State { idle, checking, failed };
    for (const State state : {State::idle, State::checking, State::failed}) {
        for (const bool geek : {false, true}) {
            for (const bool dark : {false, true}) {
                RowFixture f;
                // The state is set before the view loads, so this checks that the row shows what
                // the updater already holds, not just later changes.
                if (state == State::checking) f.updater.check(true);
                if (state == State::failed) f.fail();
                AppStorage::shared().setGeekMode(geek);
                test::ViewHarness::setDark(dark);
                test::ViewHarness h;
                ASSERT_NE(h.load(QStringLiteral("AboutView.qml"),
                                 {{QStringLiteral("updater"), QVariant::fromValue<QObject*>(&f.updater)}}),
                          nullptr)
                    << joined(h.warnings());
                h.settle();
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
                EXPECT_NE(h.findText(QStringLiteral("Install updates automatically")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Check for updates")), nullptr);
                // Only a failed install offers the manual download.
                EXPECT_EQ(h.findText(QStringLiteral("Download")) != nullptr, state == State::failed);
                // The status item exists in the idle state too, but hidden, so it is found first
                // and its visibility compared after.
                QQuickItem* status = h.findObject(QStringLiteral("updateStatus"));
                ASSERT_NE(status, nullptr);
                EXPECT_EQ(status->isVisible(), state != State::idle);
                if (state == State::checking) {
                    EXPECT_NE(h.findText(QStringLiteral("Checking for updates…")), nullptr);
                }
                if (state == State::failed) {
                    EXPECT_NE(h.findText(QStringLiteral("Version 2.0 is available. Click Download to get it.")), nullptr);
                }
                const QString name = QStringLiteral("UpdateRow-%1-%2-%3")
                                         .arg(state == State::idle ? "idle" : state == State::checking ? "checking" : "failed")
                                         .arg(geek ? "geek" : "simple")
                                         .arg(dark ? "dark" : "light");
                EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            }
        }
    }
}

TEST(UpdateRow, WhatsNewAlert) {
    // The look is shared, and the About view test above ends in the dark one.
    test::ViewHarness::setDark(false);
    test::ViewHarness h;
    ASSERT_NE(h.load(QStringLiteral("WhatsNewAlert.qml"),
                     {{QStringLiteral("message"), QStringLiteral("What's new in Tavimo+ 2.0")},
                      {QStringLiteral("notes"), QStringLiteral("Faster boosts.\nA calmer fan.")}}),
              nullptr)
        << joined(h.warnings());
    h.settle();
    EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
    EXPECT_NE(h.findText(QStringLiteral("What's new in Tavimo+ 2.0")), nullptr);
    // This heading isn't among the properties passed in; it is the alert's own text.
    EXPECT_NE(h.findText(QStringLiteral("Tavimo+ was updated. Here's what changed:")), nullptr);
    // The notes must appear as one text with the line break kept, not as two items.
    EXPECT_NE(h.findText(QStringLiteral("Faster boosts.\nA calmer fan.")), nullptr);
    EXPECT_FALSE(QImage(h.screenshot(QStringLiteral("WhatsNewAlert"))).isNull());
}
