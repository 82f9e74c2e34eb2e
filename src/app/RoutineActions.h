#pragma once

#include "boost/RoutineHub.h"

namespace tavimo {

class AppModel;
class Routines;

// The routines' step of the tick. Runs them with the hub as their host, and writes
// their log lines (the tick's and the user's answers on the routine cards) into the
// hub's activity log.
class RoutineActions final : public RoutineHub {
public:
    RoutineActions(AppModel& hub, Routines& routines);

    // The tick's step.
    void tick();

    bool autoBoostEnabled() const override;
    bool isBusy() const override;
    // The disk cleaner has no weekly entry point yet: it declines, as it does while busy.
    void autoClean(const QSet<QString>& ids, CleanDone done) override;

private:
    AppModel& hub_;
    Routines& routines_;
};

} // namespace tavimo
