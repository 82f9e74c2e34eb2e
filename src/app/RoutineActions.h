#pragma once

#include "boost/RoutineHub.h"

namespace tavimo {

class AppModel;
class DiskCleaner;
class Routines;

// The routines' step of the tick. Runs them with the hub as their host, writes
// their log lines (the tick's and the user's answers on the routine cards) into the
// hub's activity log, and tells them of the disk cleanups the user starts.
class RoutineActions final : public RoutineHub {
public:
    RoutineActions(AppModel& hub, Routines& routines, DiskCleaner& cleaner);

    // The tick's step.
    void tick();

    bool autoBoostEnabled() const override;
    bool isBusy() const override;
    // The disk cleaner's weekly cleanup.
    void autoClean(const QSet<QString>& ids, CleanDone done) override;

private:
    AppModel& hub_;
    Routines& routines_;
    DiskCleaner& cleaner_;
};

} // namespace tavimo
