#pragma once

#include "platform/RunningApps.h"

namespace tavimo::test {

// A desktop whose frontmost app and activations the test sets.
class FakeRunningApps final : public RunningApps {
public:
    std::optional<RunningApp> front;
    std::function<void(std::optional<RunningApp>)> handler;

    std::optional<RunningApp> frontmost() const override { return front; }
    void watchActivations(QObject*, std::function<void(std::optional<RunningApp>)> h) override { handler = std::move(h); }

    // Posts an activation notice.
    void activate(std::optional<RunningApp> app) {
        if (handler) handler(std::move(app));
    }
};

} // namespace tavimo::test
