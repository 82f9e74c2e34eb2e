#pragma once

#include "platform/RunningApps.h"

#include <map>

namespace tavimo::test {

// A desktop whose frontmost app, running apps and activations the test sets.
class FakeRunningApps final : public RunningApps {
public:
    std::optional<RunningApp> front;
    std::map<std::int32_t, RunningApp> running;
    std::function<void(std::optional<RunningApp>)> handler;

    std::optional<RunningApp> frontmost() const override { return front; }
    std::optional<RunningApp> app(std::int32_t pid) const override {
        const auto it = running.find(pid);
        if (it == running.end()) return std::nullopt;
        return it->second;
    }
    // A regular app with a window, as most apps the user runs are.
    void run(std::int32_t pid) { running[pid] = RunningApp{pid, true, std::nullopt}; }
    void watchActivations(QObject*, std::function<void(std::optional<RunningApp>)> h) override { handler = std::move(h); }

    // Posts an activation notice.
    void activate(std::optional<RunningApp> app) {
        if (handler) handler(std::move(app));
    }
};

} // namespace tavimo::test
