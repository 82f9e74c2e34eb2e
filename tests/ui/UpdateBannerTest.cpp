/*
 * Checks the update banner twice over: first the presenter alone against a table of updater
 * states, then UpdateBanner.qml in a window in both modes and looks. BannerFixture puts the
 * updater into a state, the presenter turns that into texts and flags, and an install started from
 * either side reaches the same updater. As the fixture holds background work, "Installing…" stays
 * on show long enough to be checked.
 */
#include "UpdateBannerFixture.h"
#include "ViewHarness.h"
#include "ui/AppStorage.h"
#include "ui/UpdateBannerPresenter.h"
#include "support/TestText.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavimo;
using tavimo::test::BannerFixture;
using State = BannerFixture::State;

TEST(UpdateBanner, OfferHidesTheStatusAndThePublisherIsNeverOffered) {
    struct Row {
        State state;
        bool offer;
        const char* offerText;
        const char* button;
        bool enabled;
        const char* status;
    };
    // A null status means that no status line is shown. In failedWithOffer the updater has a
    // failure sentence, yet the offer stands again with an enabled button and the status stays
    // hidden. publisherOffer gets the same offer as offer, but the signing key keeps it from being
    // shown.
    const std::vector<Row> rows{
        {State::none, false, "", "Install", true, nullptr},
        {State::offer, true, "Update 2.0 available", "Install", true, nullptr},
        {State::installing, true, "Update 2.0 available", "Installing…", false, nullptr},
        {State::failedWithOffer, true, "Update 2.0 available", "Install", true, nullptr},
        {State::status, false, "", "Install", true, "Update 2.0 didn't check out. It will try again later."},
        {State::publisherOffer, false, "", "Install", true, nullptr},
    };
    for (const Row& r : rows) {
        auto f = BannerFixture::in(r.state);
        UpdateBannerPresenter p(f->updater.get());
        // `r` refers to an element of the vector itself, so its address less the vector's start is
        // the row number.
        const int row = int(&r - rows.data());
        EXPECT_EQ(p.offerShown(), r.offer) << row;
        EXPECT_EQ(p.offerText(), QString::fromUtf8(r.offerText)) << row;
        EXPECT_EQ(p.buttonTitle(), QString::fromUtf8(r.button)) << row;
        EXPECT_EQ(p.buttonEnabled(), r.enabled) << row;
        EXPECT_EQ(p.statusShown(), r.status != nullptr) << row;
        EXPECT_EQ(p.status(), r.status ? QString::fromUtf8(r.status) : QString()) << row;
    }

    // Install starts the install at once and follows it.
    auto f = BannerFixture::in(State::offer);
    // The presenter is declared after the fixture, so it goes first and never outlives the updater
    // it points to.
    UpdateBannerPresenter p(f->updater.get());
    int changes = 0;
    QObject::connect(&p, &UpdateBannerPresenter::changed, [&] { ++changes; });
    p.install();
    EXPECT_TRUE(f->updater->installing());
    // Exactly one piece of work was queued, and since it is only held, the install can't have
    // finished before the title is read.
    EXPECT_EQ(f->held.size(), 1u);
    EXPECT_EQ(p.buttonTitle(), QStringLiteral("Installing…"));
    EXPECT_GE(changes, 1);
}

TEST(UpdateBanner, InEveryModeAndLook) {
    // The two states left out, failedWithOffer and publisherOffer, look like offer and none here;
    // the table above covers them.
    for (const State state : {State::none, State::offer, State::installing, State::status}) {
        for (const bool geek : {false, true}) {
            for (const bool dark : {false, true}) {
                auto f = BannerFixture::in(state);
                AppStorage::shared().setGeekMode(geek);
                test::ViewHarness::setDark(dark);
                test::ViewHarness h;
                QQuickItem* root = h.load(QStringLiteral("UpdateBanner.qml"),
                                          {{QStringLiteral("updater"), QVariant::fromValue<QObject*>(f->updater.get())}}, QSize(340, 10));
                ASSERT_NE(root, nullptr) << joined(h.warnings());
                h.settle();
                EXPECT_TRUE(h.warnings().isEmpty()) << joined(h.warnings());
                EXPECT_EQ(root->isVisible(), state != State::none);
                const bool offered = state == State::offer || state == State::installing;
                EXPECT_EQ(h.findText(QStringLiteral("Update 2.0 available")) != nullptr, offered);
                // The button is found in every state, since it exists even while the banner is
                // hidden. Its visibility counts that of its parents, so it is false in none and
                // status although the button stays enabled there.
                QQuickItem* button = h.findObject(QStringLiteral("installButton"));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->isVisible(), offered);
                EXPECT_EQ(button->isEnabled(), state != State::installing);
                EXPECT_EQ(h.findText(QStringLiteral("Installing…")) != nullptr, state == State::installing);
                EXPECT_EQ(h.findText(QStringLiteral("Update 2.0 didn't check out. It will try again later.")) != nullptr,
                          state == State::status);
                // A hidden banner leaves nothing to picture.
                if (state == State::none) continue;
                // Indexed by the State value, so the names must keep the order of the enum.
                const char* names[] = {"none", "offer", "installing", "failedWithOffer", "status", "publisherOffer"};
                const QString name = QStringLiteral("UpdateBanner-%1-%2-%3")
                                         .arg(QLatin1String(names[int(state)]), geek ? "geek" : "simple", dark ? "dark" : "light");
                // The image is null if no readable picture was saved, so this checks the
                // screenshot too.
                EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
                if (state == State::offer) {
                    // Clicking comes last because it moves the updater on to installing, which
                    // would spoil the picture. It emits the button's own signal, so the QML
                    // handler is tested along with the updater.
                    QMetaObject::invokeMethod(button, "clicked");
                    EXPECT_TRUE(f->updater->installing());
                }
            }
        }
    }
    // Both settings are shared by the whole process, so later tests would otherwise start in Geek
    // mode and dark.
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}
