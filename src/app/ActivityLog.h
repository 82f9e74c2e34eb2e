#pragma once

#include "app/ActivityEvent.h"

#include <cstdint>

class QString;

namespace tavimo {

class AppModel;
class Clock;

// The activity log and the day's statistics. The hub publishes the lines
// (`activity`, newest first, at most 60), the statistics (`stats`) and the start of
// the running busy period (`boostStarted`); this keeps the ids and the rules.
class ActivityLog {
public:
    ActivityLog(AppModel& hub, const Clock& clock);

    // Rolls the day's statistics first, then puts a line in front with the next id.
    void log(const QString& icon, const QString& text, ActivityEvent::Kind kind);
    // A fresh record for today when the day changed since the last one.
    void rollDay();
    // The tick's statistics step: the machine going from not busy to busy counts one
    // boost; a busy period that ends adds its whole length to the day it ends on.
    void updateStats();
    // Today's boosted time, with the running busy period.
    double boostedSecondsToday() const;

private:
    AppModel& hub_;
    const Clock& clock_;
    std::int64_t lastId_ = 0;  // ids are never reused during a run
};

} // namespace tavimo
