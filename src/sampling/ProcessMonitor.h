#pragma once

#include "platform/Clock.h"
#include "platform/ProcessName.h"
#include "platform/ProcessSource.h"
#include "sampling/ProcessSample.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace tavimo {

// Samples every process's share of the machine's CPU since the previous sample.
class ProcessMonitor {
public:
    explicit ProcessMonitor(const ProcessSource& source = ProcessSource::system(),
                            const Clock& clock = Clock::system());

    // Sorted by share, highest first; equal shares keep the listing order.
    std::vector<ProcessSample> sample();

    int coreCount() const { return coreCount_; }

private:
    const ProcessSource& source_;
    const Clock& clock_;
    const int coreCount_;
    QHash<std::int32_t, std::uint64_t> lastCPU_;
    std::uint64_t lastTime_ = 0;
    QHash<std::int32_t, QString> nameCache_;
};

} // namespace tavimo
