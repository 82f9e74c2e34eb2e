/*
 * Asks for the power source on a background queue and takes the answer back to the main queue,
 * where a change updates the hub and its log.
 */
#include "app/PowerWatch.h"

#include "app/AppModel.h"
#include "platform/Clock.h"
#include "platform/PowerSource.h"

namespace tavimo {

PowerWatch::PowerWatch(AppModel& hub, PowerSource& power, const Clock& clock, dispatch::Queues queues)
    : hub_(hub), power_(power), clock_(clock), queues_(std::move(queues)) {}

void PowerWatch::check() {
    if (!hub_.macProfile().isLaptop) return;
    const QDateTime now = clock_.now();
    if (lastCheck_.isValid() && lastCheck_.msecsTo(now) < 30'000) return;
    // Stamped before the read is queued, so a slow answer does not let later ticks queue another
    // within the 30 s.
    lastCheck_ = now;
    read();
}

void PowerWatch::read() {
    queues_.background([this] {
        const bool battery = power_.onBattery();
        queues_.main(&hub_, [this, battery] { answer(battery); });
    });
}

void PowerWatch::answer(bool battery) {
    // The log gets a line only when the answer differs from the hub's.
    if (battery == hub_.onBattery()) return;
    hub_.setOnBatteryField(battery);
    if (battery)
        hub_.log(QStringLiteral("battery.75percent"), QStringLiteral("On battery – boosting a little later and cooling down sooner"));
    else
        hub_.log(QStringLiteral("powerplug"), QStringLiteral("Plugged in – full Autopilot settings again"));
}

} // namespace tavimo
