#pragma once

#include "platform/Clock.h"
#include "platform/ProcessName.h"
#include "platform/ProcessSource.h"
#include "platform/ProcessTable.h"
#include "sampling/ProcessSample.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavimo {

// Samples every process's share of the machine's CPU since the previous sample.
class ProcessMonitor {
public:
    // This machine's processes through the platform's process table.
    ProcessMonitor();
    // The processes SOURCE lists, asked afresh on every sample.
    explicit ProcessMonitor(const ProcessSource& source, const Clock& clock = Clock::system());
    ProcessMonitor(ProcessTable& table, const ProcessSource& source, const Clock& clock);

    // Sorted by share, highest first; equal shares keep the listing order. Whose a process
    // is, like its name, is read when it is first seen and again when it runs another
    // program (the way a process of the user's becomes root's).
    std::vector<ProcessSample> sample();

    int coreCount() const { return coreCount_; }

private:
    // A process is its id and its start time: an id the kernel hands out again
    // names another process, with a name and a CPU time of its own.
    struct Key {
        std::int32_t pid;
        std::uint64_t startTime;
        auto operator<=>(const Key&) const = default;
    };
    struct Known {
        Key key;
        std::uint64_t cpu = 0;
        std::uint64_t programMark = 0;
        QString name;
        bool usersOwn = false;
    };

    std::unique_ptr<ProcessTable> ownTable_;
    ProcessTable& table_;
    const ProcessSource& source_;
    const Clock& clock_;
    const int coreCount_;
    std::uint64_t lastTime_ = 0;
    // The previous sample's processes and this one's, sorted by key; both keep
    // their storage from sample to sample.
    std::vector<Known> known_;
    std::vector<Known> seen_;
    std::vector<ProcessTable::Entry> entries_;
};

} // namespace tavimo
