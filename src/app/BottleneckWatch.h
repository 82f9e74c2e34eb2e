#pragma once

#include "app/Bottleneck.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace tavimo {

class AIOptimizer;
class AppModel;
class Clock;

// Names the resource that holds the busy target back. A result must stay the same
// for 10 s before the hub publishes it (and 10 s of none before it is withdrawn), so
// a passing peak does not flicker. A new bottleneck gets a log line, and for the
// CPU, memory and the disk the running boost holds back the other busy apps at once
// (on the boost lane; the hub runs this step only while that lane is idle).
class BottleneckWatch {
public:
    // The startup disk's tested read speed in MB/s; none while it was never tested.
    using DriveSpeed = std::function<std::optional<double>()>;

    BottleneckWatch(AppModel& hub, AIOptimizer& manual, AIOptimizer& autopilot, DriveSpeed driveSpeed,
                    const Clock& clock);

    // The bottleneck of this moment, without any hold time.
    std::optional<Bottleneck> current() const;
    // The tick's step.
    void detect();

private:
    AppModel& hub_;
    AIOptimizer& manual_;
    AIOptimizer& autopilot_;
    DriveSpeed driveSpeed_;
    const Clock& clock_;
    std::optional<Bottleneck> candidate_;
    QDateTime candidateSince_;
};

} // namespace tavimo
