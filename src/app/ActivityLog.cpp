/*
 * Keeps the activity lines and the day's counters, which live in the hub: the methods copy the
 * published value, change the copy and hand it back through the hub's setter. Both log and
 * updateStats roll the day first, so what happens after midnight lands in the new day's record.
 */
#include "app/ActivityLog.h"

#include "app/AppModel.h"
#include "platform/Clock.h"

namespace tavimo {

ActivityLog::ActivityLog(AppModel& hub, const Clock& clock) : hub_(hub), clock_(clock) {}

void ActivityLog::log(const QString& icon, const QString& text, ActivityEvent::Kind kind) {
    rollDay();
    ++lastId_;
    std::vector<ActivityEvent> events = hub_.activity();
    events.insert(events.begin(), ActivityEvent{lastId_, clock_.now(), icon, text, kind});
    if (events.size() > 60) events.resize(60);
    hub_.setActivity(std::move(events));
}

void ActivityLog::rollDay() {
    const QDateTime today = clock_.startOfDay(clock_.now());
    if (today == hub_.stats().day) return;
    AutopilotStats fresh;
    fresh.day = today;
    hub_.setStats(fresh);
}

void ActivityLog::updateStats() {
    rollDay();
    const QDateTime now = clock_.now();
    const std::optional<QDateTime> started = hub_.boostStarted();
    if (hub_.isBusy()) {
        if (started) return;
        AutopilotStats s = hub_.stats();
        ++s.boosts;
        hub_.setBoostStarted(now);
        hub_.setStats(s);
    } else if (started) {
        AutopilotStats s = hub_.stats();
        // A busy period from 23:50 to 00:10 adds its 1200 s to the new day, because rollDay above
        // has already put a fresh record in place.
        s.boostedSeconds += started->msecsTo(now) / 1000.0;
        hub_.setStats(s);
        hub_.setBoostStarted(std::nullopt);
    }
}

double ActivityLog::boostedSecondsToday() const {
    double seconds = hub_.stats().boostedSeconds;
    if (const std::optional<QDateTime> started = hub_.boostStarted()) seconds += clock_.secondsSince(*started);
    return seconds;
}

} // namespace tavimo
