#pragma once

#include "boost/RoutineHub.h"

#include <vector>

namespace tavimo::test {

// A hub whose switches the test sets; cleanups are kept so the test answers them.
class FakeRoutineHub final : public RoutineHub {
public:
    bool autoBoostEnabled() const override { return autopilot; }
    bool isBusy() const override { return busy; }
    void autoClean(const QSet<QString>& ids, CleanDone done) override {
        cleanups.push_back(ids);
        pending = std::move(done);
    }

    bool autopilot = true;
    bool busy = false;
    std::vector<QSet<QString>> cleanups;
    CleanDone pending;
};

} // namespace tavimo::test
