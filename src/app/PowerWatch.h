#pragma once

#include "platform/Dispatch.h"

#include <QDateTime>

namespace tavimo {

class AppModel;
class Clock;
class PowerSource;

// The laptop's power-source watch. At most every 30 s of ticks it reads the power
// source off the main thread and publishes the answer as the hub's `onBattery`,
// with a log line when it changed. A desktop (or the placeholder profile before the
// hardware is known) never reads it.
class PowerWatch {
public:
    PowerWatch(AppModel& hub, PowerSource& power, const Clock& clock, dispatch::Queues queues);

    // The tick's step.
    void check();

private:
    void read();
    void answer(bool battery);

    AppModel& hub_;
    PowerSource& power_;
    const Clock& clock_;
    dispatch::Queues queues_;
    QDateTime lastCheck_;  // invalid until the first read: the distant past
};

} // namespace tavimo
