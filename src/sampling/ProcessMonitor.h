#pragma once

#include "platform/Clock.h"
#include "platform/ProcessName.h"
#include "platform/ProcessSource.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <vector>

namespace tavimo {

struct ProcessSample {
    Q_GADGET
    Q_PROPERTY(int pid MEMBER pid CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(double cpuPercentOfMac MEMBER cpuPercentOfMac CONSTANT)
    Q_PROPERTY(int parentPID MEMBER parentPID CONSTANT)
public:
    std::int32_t pid = 0;
    QString name;
    double cpuPercentOfMac = 0;  // share of every processor, 0 to 100
    std::int32_t parentPID = 0;  // 0 when unreadable

    bool operator==(const ProcessSample&) const = default;
};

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

Q_DECLARE_METATYPE(tavimo::ProcessSample)
