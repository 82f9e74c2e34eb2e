// The start-up learning as the Autopilot card reads it.
#include "boost/MacLearning.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

// Rounding comes before the split into minutes, so 59.5 becomes 60 and reads "1 min", not "60 s";
// 95 gives m = 1 and s = 35.
QString MacLearning::durationText(double seconds) {
    const long long n = std::llround(seconds);
    if (n <= 59) return QString::number(n) + QStringLiteral(" s");
    const long long m = n / 60, s = n % 60;
    QString text = QString::number(m) + QStringLiteral(" min");
    if (s != 0) text += QStringLiteral(" ") + QString::number(s) + QStringLiteral(" s");
    return text;
}

RestartSummary MacLearning::restartSummary() const {
    RestartSummary summary;
    summary.enabled = learnRestarts();
    summary.count = store_.restartCount;
    const QList<RestartRecord>& records = store_.restarts;
    for (const RestartRecord& r : records) summary.history << r.readySeconds;
    if (!records.isEmpty()) summary.lastReady = durationText(records.last().readySeconds);
    // With one record the first and last are the same start-up, so there is nothing to compare.
    // The first is the oldest still kept, and a start-up that got slower gives a negative
    // difference: 60 then 75 gives -15.
    if (records.size() >= 2) {
        summary.first = durationText(records.first().readySeconds);
        summary.fasterSeconds = records.first().readySeconds - records.last().readySeconds;
    }
    for (const auto& [key, name] : calmCandidates()) summary.calms << name;
    std::sort(summary.calms.begin(), summary.calms.end());
    // A finished watch stays in `watch_`, so `watchDone_` must be checked as well.
    if (watch_ && !watchDone_) {
        summary.watching = true;
        for (const auto& [pid, name] : watch_->calmed)
            if (!summary.calmingNow.contains(name)) summary.calmingNow << name;
        std::sort(summary.calmingNow.begin(), summary.calmingNow.end());
        summary.since = durationText(watch_->boot.msecsTo(clock_.now()) / 1000.0);
    }
    return summary;
}

} // namespace tavimo
