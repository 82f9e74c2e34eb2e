#pragma once

#include "platform/RunningApps.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace tavimo::test {

// A desktop whose frontmost app, running apps and activations the test sets.
class FakeRunningApps final : public RunningApps {
public:
    std::optional<RunningApp> front;
    std::map<std::int32_t, RunningApp> running;
    // The desktop's order of `running` (the rest follow by id).
    std::vector<std::int32_t> order;
    std::set<std::int32_t> refusesQuit;
    std::vector<std::int32_t> quitRequests;
    std::function<void(std::optional<RunningApp>)> handler;

    std::optional<RunningApp> frontmost() const override { return front; }
    std::optional<RunningApp> app(std::int32_t pid) const override {
        const auto it = running.find(pid);
        if (it == running.end()) return std::nullopt;
        return it->second;
    }
    std::vector<RunningApp> all() const override {
        std::vector<RunningApp> apps;
        for (const std::int32_t pid : order)
            if (const auto it = running.find(pid); it != running.end()) apps.push_back(it->second);
        for (const auto& [pid, app] : running)
            if (std::find(order.begin(), order.end(), pid) == order.end()) apps.push_back(app);
        return apps;
    }
    bool requestQuit(std::int32_t pid) override {
        quitRequests.push_back(pid);
        return !refusesQuit.count(pid);
    }
    // A regular app with a window, as most apps the user runs are.
    void run(std::int32_t pid) { running[pid] = RunningApp{pid, true, std::nullopt, std::nullopt}; }
    void watchActivations(QObject*, std::function<void(std::optional<RunningApp>)> h) override { handler = std::move(h); }

    // Posts an activation notice.
    void activate(std::optional<RunningApp> app) {
        if (handler) handler(std::move(app));
    }
};

} // namespace tavimo::test
