/*
 * Checks the encrypted DNS card in two steps: its presenter alone, over temporary defaults and a
 * fake profile service, and then the QML view bound to that presenter. The stored provider decides
 * the starting state, a successful set-up stores the choice and marks the card opened, and the
 * view shows its install hint by that same state. Geek mode and the dark look are shared state
 * that outlives each fixture, so the last test puts them back.
 */
#include "ViewHarness.h"
#include "platform/Defaults.h"
#include "support/FakeSettingsProfiles.h"
#include "support/TempDir.h"
#include "support/TestText.h"
#include "ui/AppStorage.h"
#include "ui/network/EncryptedDNSCardPresenter.h"

#include <QImage>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// Members are initialized in order, and defaults takes its path from dir, so dir has to stay
// first. Each fixture has its own folder, which keeps a provider stored by one case out of the
// next.
struct CardFixture {
    test::TempDir dir;
    Defaults defaults{dir.file(QStringLiteral("defaults.ini"))};
    test::FakeSettingsProfiles profiles;
    std::unique_ptr<EncryptedDNSCardPresenter> make() {
        return std::make_unique<EncryptedDNSCardPresenter>(defaults, profiles, dir.path());
    }
};

} // namespace

TEST(EncryptedDNSCard, StartsFromTheStoredChoice) {
    struct Case {
        const char* stored;
        int index;
        bool opened;
    };
    // Opened follows whether something is stored, not whether it is known: "gone" matches no
    // provider, so the index falls back to 0, yet the card still starts as opened and without an
    // error.
    for (const Case c : {Case{nullptr, 0, false}, Case{"mullvad", 2, true}, Case{"gone", 0, true}}) {
        CardFixture f;
        if (c.stored) f.defaults.setString(QStringLiteral("encryptedDNSProvider"), QString::fromLatin1(c.stored));
        const auto card = f.make();
        EXPECT_EQ(card->providerIndex(), c.index) << (c.stored ? c.stored : "nothing");
        EXPECT_EQ(card->opened(), c.opened);
        EXPECT_TRUE(card->error().isEmpty());
    }
}

TEST(EncryptedDNSCard, SetUpMakesTheChosenProfileAndAFailureHidesTheHint) {
    CardFixture f;
    auto card = f.make();
    card->setProviderIndex(4);
    EXPECT_EQ(card->detail(), "Google Public DNS.");
    EXPECT_EQ(card->setUpHelp(), "Makes a settings profile for Google and opens it. Then install it in System Settings.");
    card->setUp();
    EXPECT_TRUE(card->opened());
    // Index 4 ends up stored as the word "google", under the key the presenter starts from, so the
    // choice doesn't depend on the provider's place in the list.
    EXPECT_EQ(f.defaults.string(QStringLiteral("encryptedDNSProvider")), QStringLiteral("google"));

    CardFixture broken;
    // The test makes no such folder, so saving the profile is expected to fail; the card must then
    // stay unopened and say why.
    EncryptedDNSCardPresenter failing(broken.defaults, broken.profiles, broken.dir.file(QStringLiteral("none/here")));
    failing.setUp();
    EXPECT_FALSE(failing.opened());
    EXPECT_EQ(failing.error(), "Couldn't save the settings profile.");
    card->openProfiles();
    // Exactly one, although setUp() ran on this card before: only the openProfiles() call counts
    // as opening the pane.
    EXPECT_EQ(f.profiles.panesOpened, 1);
}

TEST(EncryptedDNSCard, InEveryMode) {
    for (const bool opened : {false, true}) {
        for (const bool geek : {false, true}) {
            for (const bool dark : {false, true}) {
                CardFixture f;
                // Declared before the harness, so it is destroyed after it: the view is given a
                // bare pointer to this presenter.
                auto card = f.make();
                if (opened) card->setUp();
                AppStorage::shared().setGeekMode(geek);
                test::ViewHarness::setDark(dark);
                test::ViewHarness h;
                ASSERT_NE(h.load(QStringLiteral("network/EncryptedDNSCard.qml"),
                                 {{QStringLiteral("presenter"), QVariant::fromValue<QObject*>(card.get())}},
                                 QSize(300, 0)),
                          nullptr)
                    << joined(h.warnings());
                h.settle();
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
                EXPECT_NE(h.findText(QStringLiteral("Encrypted DNS")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Hides the sites you visit from your provider and public Wi-Fi.")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Set up")), nullptr);
                EXPECT_NE(h.findText(QStringLiteral("Fastest in most places. Doesn't keep your lookups.")), nullptr);
                // The hint is looked up in both states and has to exist in both; only its
                // visibility follows the set-up.
                EXPECT_EQ(h.findObject(QStringLiteral("installHint"))->isVisible(), opened);
                EXPECT_FALSE(h.findObject(QStringLiteral("dnsError"))->isVisible());
                const QString name = QStringLiteral("EncryptedDNSCard-%1-%2-%3")
                                         .arg(opened ? "opened" : "start", geek ? "geek" : "simple", dark ? "dark" : "light");
                EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
            }
        }
    }
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}
