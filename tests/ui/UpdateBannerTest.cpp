#include "ViewHarness.h"
#include "ui/AppStorage.h"
#include "ui/UpdateBannerPresenter.h"
#include "update/AppBundle.h"
#include "update/SigningKey.h"
#include "update/Updater.h"

#include <QImage>
#include <QQuickItem>
#include <deque>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

enum class State { none, offer, installing, failedWithOffer, status, publisherOffer };

// An updater whose background work is held, never run, so each state stays as set.
struct BannerFixture {
    AppBundle bundle{QString()};
    std::deque<std::function<void()>> held;
    std::unique_ptr<Updater> updater;

    explicit BannerFixture(bool publisher = false) {
        Updater::Services s;
        s.bundle = &bundle;
        s.loadKey = [publisher]() -> std::optional<SigningKey> {
            return publisher ? SigningKey::fromSeed(QByteArray(32, 'k')) : std::nullopt;
        };
        auto hold = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        auto holdLater = [this](double, QObject*, std::function<void()> work) { held.push_back(std::move(work)); };
        s.queues = Updater::Queues{hold, [](QObject*, std::function<void()>) {}, holdLater, holdLater};
        updater = std::make_unique<Updater>(std::move(s));
    }
    static Updater::Found found() {
        return {{QStringLiteral("Tavimo"), QStringLiteral("2.0"), 20, QStringLiteral("Tavimo_2.0_b20.zip"), QString(64, u'a'), 1000,
                 QStringLiteral("2026-03-02 10:00")},
                QStringLiteral("/media/ann/Stick/.ostrel_index/tavimo_updates")};
    }
    static std::unique_ptr<BannerFixture> in(State state) {
        auto f = std::make_unique<BannerFixture>(state == State::publisherOffer);
        Updater& u = *f->updater;
        switch (state) {
        case State::none: break;
        case State::offer:
        case State::publisherOffer: u.offer(found(), true); break;
        case State::installing:
            u.offer(found(), true);
            u.installAvailable();
            break;
        case State::failedWithOffer:
            u.offer(found(), true);
            u.installAvailable();
            u.finishInstall({std::nullopt, QStringLiteral("Couldn't unpack update 2.0."), false}, found().manifest);
            break;
        case State::status: u.finishInstall({std::nullopt, QStringLiteral("Update 2.0 didn't check out. It will try again later."), false}, found().manifest); break;
        }
        return f;
    }
};

std::string joined(const QStringList& list) { return list.join('\n').toStdString(); }

} // namespace

TEST(UpdateBanner, OfferHidesTheStatusAndThePublisherIsNeverOffered) {
    struct Row {
        State state;
        bool offer;
        const char* offerText;
        const char* button;
        bool enabled;
        const char* status;
    };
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
    UpdateBannerPresenter p(f->updater.get());
    int changes = 0;
    QObject::connect(&p, &UpdateBannerPresenter::changed, [&] { ++changes; });
    p.install();
    EXPECT_TRUE(f->updater->installing());
    EXPECT_EQ(f->held.size(), 1u);
    EXPECT_EQ(p.buttonTitle(), QStringLiteral("Installing…"));
    EXPECT_GE(changes, 1);
}

TEST(UpdateBanner, InEveryModeAndLook) {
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
                QQuickItem* button = h.findObject(QStringLiteral("installButton"));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->isVisible(), offered);
                EXPECT_EQ(button->isEnabled(), state != State::installing);
                EXPECT_EQ(h.findText(QStringLiteral("Installing…")) != nullptr, state == State::installing);
                EXPECT_EQ(h.findText(QStringLiteral("Update 2.0 didn't check out. It will try again later.")) != nullptr,
                          state == State::status);
                if (state == State::none) continue;
                const char* names[] = {"none", "offer", "installing", "failedWithOffer", "status", "publisherOffer"};
                const QString name = QStringLiteral("UpdateBanner-%1-%2-%3")
                                         .arg(QLatin1String(names[int(state)]), geek ? "geek" : "simple", dark ? "dark" : "light");
                EXPECT_FALSE(QImage(h.screenshot(name)).isNull());
                if (state == State::offer) {
                    QMetaObject::invokeMethod(button, "clicked");
                    EXPECT_TRUE(f->updater->installing());
                }
            }
        }
    }
    AppStorage::shared().setGeekMode(false);
    test::ViewHarness::setDark(false);
}
