/*
 * Keeps wall time and uptime as two separate values that stand still between calls, so
 * time-dependent code gives the same result on each run. Time passes through `advance`, which
 * moves both; the setters change one value each.
 */
#pragma once

#include "platform/Clock.h"

namespace tavimo::test {

// A clock that moves only when the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()),
                       QTimeZone zone = QTimeZone::utc())
        : now_(std::move(start)), zone_(std::move(zone)) {}

    QDateTime now() const override { return now_; }
    std::uint64_t uptimeNanos() const override { return uptime_; }
    QTimeZone timeZone() const override { return zone_; }
    QLocale locale() const override { return locale_; }

    // Moves wall time alone and leaves uptime as it was, like a user changing the system clock.
    void set(const QDateTime& t) { now_ = t; }
    // Moves both clocks together: 1.5 adds 1500 ms and 1'500'000'000 ns. Wall time drops fractions
    // below a millisecond.
    void advance(double seconds) {
        now_ = now_.addMSecs(qint64(seconds * 1000.0));
        uptime_ += std::uint64_t(seconds * 1e9);
    }
    void setUptime(std::uint64_t nanos) { uptime_ = nanos; }
    void setZone(QTimeZone zone) { zone_ = std::move(zone); }
    void setLocale(QLocale locale) { locale_ = std::move(locale); }

private:
    QDateTime now_;
    std::uint64_t uptime_ = 1'000'000'000ull;
    QTimeZone zone_;
    // Fixed, so texts never follow the machine running the tests.
    QLocale locale_{QLocale::English, QLocale::UnitedStates};
};

} // namespace tavimo::test
