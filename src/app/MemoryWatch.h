#pragma once

#include "app/MemoryRecords.h"

#include <QDateTime>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace tavimo {

class AppModel;
class Clock;
class Ollama;
class ProcessSource;
class RunningApps;

// The memory check of the tick, which explains in one warning why the busy app or
// the local model is slow for lack of memory (shown for 20 s after its cause was
// last seen, logged once per new title), and the search for idle apps that hold
// much memory. The warning and the list it finds are published by the hub.
class MemoryWatch {
public:
    struct Services {
        Ollama* ollama = nullptr;
        RunningApps* apps = nullptr;
        const ProcessSource* processes = nullptr;
    };

    MemoryWatch(AppModel& hub, Services services, const Clock& clock);

    // The tick's step, after the heat guard.
    void check();
    // At most four idle regular apps holding 400 MB or more, largest first.
    std::vector<MemoryHog> findIdleHogs() const;
    // Ends the hold, so the next check withdraws a warning whose cause is gone.
    void withdraw() { until_ = QDateTime(); }

private:
    std::optional<MemoryWarning> findWarning(bool critical) const;

    AppModel& hub_;
    Ollama& ollama_;
    RunningApps& apps_;
    const ProcessSource& processes_;
    const Clock& clock_;

    struct SwapSample {
        QDateTime time;
        std::uint64_t bytes = 0;
    };
    std::deque<SwapSample> swapHistory_;  // the last 30 s, oldest first
    QDateTime until_;                     // invalid: the distant past
    std::optional<MemoryWarning> last_;   // never cleared, only replaced
};

} // namespace tavimo
