#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cstdint>

namespace tavimo {

// Every wait in the app is a date compared on a tick, so "now" is read through a
// Clock that tests replace with one they set by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Monotonic time since an arbitrary start, in nanoseconds; never goes back.
    virtual std::uint64_t uptimeNanos() const = 0;
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }
    // The user's locale, for texts that name a time of day.
    virtual QLocale locale() const { return QLocale::system(); }

    // Calendar helpers in the clock's own time zone.
    QDateTime local(const QDateTime& t) const { return t.toTimeZone(timeZone()); }
    QDate today() const { return local(now()).date(); }
    QDateTime startOfDay(const QDateTime& t) const;
    int hour(const QDateTime& t) const { return local(t).time().hour(); }
    // 1 = Monday … 7 = Sunday.
    int weekday(const QDateTime& t) const { return local(t).date().dayOfWeek(); }
    bool isSameDay(const QDateTime& a, const QDateTime& b) const {
        return local(a).date() == local(b).date();
    }
    double secondsSince(const QDateTime& t) const { return t.msecsTo(now()) / 1000.0; }

    // The process-wide system clock.
    static Clock& system();
};

// Seconds since 1 January 2001 00:00 UTC, the reference date of the stored formats.
double toReferenceSeconds(const QDateTime& t);
QDateTime fromReferenceSeconds(double seconds);

} // namespace tavimo
