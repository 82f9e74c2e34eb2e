#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace tavimo::test {

// An updater's one-shot and repeating timers, held for the test to fire.
struct HeldTimers {
    struct Timer {
        double seconds;
        std::function<void()> work;
        bool repeating;
    };
    std::vector<Timer> timers;

    std::function<void(double, QObject*, std::function<void()>)> afterQueue() {
        return [this](double seconds, QObject*, std::function<void()> work) { timers.push_back({seconds, std::move(work), false}); };
    }
    std::function<void(double, QObject*, std::function<void()>)> everyQueue() {
        return [this](double seconds, QObject*, std::function<void()> work) { timers.push_back({seconds, std::move(work), true}); };
    }

    // Runs every held timer of `seconds` once; one-shot timers are used up.
    int fire(double seconds) {
        std::vector<std::function<void()>> due;
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->seconds != seconds) {
                ++it;
                continue;
            }
            due.push_back(it->work);
            it = it->repeating ? it + 1 : timers.erase(it);
        }
        for (auto& work : due) work();
        return int(due.size());
    }
};

} // namespace tavimo::test
