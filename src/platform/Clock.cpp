#include "platform/Clock.h"

#include <cmath>
#include <ctime>

namespace tavimo {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::uint64_t uptimeNanos() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::uint64_t(ts.tv_sec) * 1'000'000'000ull + std::uint64_t(ts.tv_nsec);
    }
};

const QDateTime& referenceDate() {
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return ref;
}

} // namespace

QDateTime Clock::startOfDay(const QDateTime& t) const {
    return local(t).date().startOfDay(timeZone());
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

double toReferenceSeconds(const QDateTime& t) {
    return referenceDate().msecsTo(t) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Far inside the 64-bit milliseconds, so neither the conversion nor the sum overflows;
    // beyond it (a stored 1e30), or not finite, is no date: an invalid one, as missing.
    constexpr double limit = 4e18;
    const double ms = seconds * 1000.0;
    if (!(std::abs(ms) < limit)) return QDateTime();  // NaN fails too
    // Rounded: a date stored as whole milliseconds over 1000 reads back as the same one.
    return referenceDate().addMSecs(std::llround(ms)).toLocalTime();
}

} // namespace tavimo
