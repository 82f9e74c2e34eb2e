/*
 * Builds an updater in a chosen state for the banner tests, with nothing running behind it. The
 * injected queues store each piece of work in `held` or drop it, so an install that has begun
 * never moves on by itself. `in` makes a fresh fixture and drives the updater to the state through
 * its own offer, installAvailable and finishInstall calls.
 */
#pragma once

#include "update/AppBundle.h"
#include "update/SigningKey.h"
#include "update/Updater.h"

#include <deque>
#include <functional>
#include <memory>

namespace tavimo::test {

// An updater whose background work is held, never run, so each state stays as set.
struct BannerFixture {
    enum class State { none, offer, installing, failedWithOffer, status, publisherOffer };

    // `bundle` and `held` come before `updater` so that they are destroyed after it; the updater
    // holds a pointer to one and callbacks that push to the other.
    AppBundle bundle{QString()};
    std::deque<std::function<void()>> held;
    std::unique_ptr<Updater> updater;

    explicit BannerFixture(bool publisher = false) {
        Updater::Services s;
        s.bundle = &bundle;
        // Only a publisher has a signing key; any fixed 32-byte seed does.
        s.loadKey = [publisher]() -> std::optional<SigningKey> {
            return publisher ? SigningKey::fromSeed(QByteArray(32, 'k')) : std::nullopt;
        };
        auto hold = [this](std::function<void()> work) { held.push_back(std::move(work)); };
        auto holdLater = [this](double, QObject*, std::function<void()> work) { held.push_back(std::move(work)); };
        // The second queue discards its work; the other three keep it.
        s.queues = Updater::Queues{hold, [](QObject*, std::function<void()>) {}, holdLater, holdLater};
        updater = std::make_unique<Updater>(std::move(s));
    }
    static Updater::Found found() {
        return {{QStringLiteral("Tavimo"), QStringLiteral("2.0"), 20, QStringLiteral("Tavimo_2.0_b20.zip"), QString(64, u'a'), 1000,
                 QStringLiteral("2026-03-02 10:00")},
                QStringLiteral("/media/ann/Stick/.ostrel_index/tavimo_updates")};
    }
    // The fixture is returned by pointer because its callbacks capture `this`, so it must not
    // move.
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

} // namespace tavimo::test
