#pragma once

#include "network/NetworkMonitor.h"
#include "platform/ServerAnswers.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeTrafficSource.h"
#include "support/HeldQueues.h"
#include "support/LocalOnlyHttp.h"

#include <memory>

namespace tavimo::test {

// A network monitor over a fake traffic source: its passes and name lookups stay held
// until the test runs them, its geolocation requests never leave the machine, and
// whether blocking asks for a password is the test's choice, not the test user's.
struct HeldNetwork {
    HeldQueues held;
    FakeTrafficSource traffic;
    FakeCommandRunner admin;
    AnswerClient answers{[] { return new LocalOnlyHttp; }};

    std::unique_ptr<NetworkMonitor> make(Defaults& defaults, const Clock& clock, TrafficHistory& history,
                                         RuleBook* rules = nullptr) {
        NetworkMonitor::Lookups lookups;
        lookups.queues = held.queues();
        lookups.nameQueue = [](std::function<void()>) {};
        lookups.answers = &answers;
        NetworkMonitor::Services services;
        services.traffic = &traffic;
        services.runner = &admin;
        services.trafficHistory = &history;
        services.rules = rules;
        return std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups), services);
    }
};

} // namespace tavimo::test
