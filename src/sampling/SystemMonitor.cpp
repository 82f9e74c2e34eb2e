/*
 * Reads running counters for CPU, disk and GPU and turns them into percentages and rates by
 * subtracting the previous reading. cpuPercent, readDisk and gpuClients each keep a baseline of
 * their own and replace it as they run, so an extra call between ticks shortens the span the next
 * one measures. snapshot calls the first two and adds GPU load, memory and the thermal reading;
 * gpuClients is separate and has to be called on its own.
 */
#include "sampling/SystemMonitor.h"

#include "platform/GPURegistry.h"
#include "platform/HardwareSource.h"
#include "platform/SensorSource.h"

#include <algorithm>
#include <cstdint>

namespace tavimo {

SystemMonitor::SystemMonitor()
    : SystemMonitor(SystemSource::system(), GPURegistry::system(), SensorSource::system(), Clock::system(),
                    HardwareSource::system().isAppleSilicon()) {}

SystemMonitor::SystemMonitor(const SystemSource& source, GPURegistry& registry, const SensorSource& sensors,
                             const Clock& clock, bool appleSilicon)
    : source_(source), registry_(registry), clock_(clock), sensors_(sensors), appleSilicon_(appleSilicon) {}

SystemSnapshot SystemMonitor::emptySnapshot() const {
    return SystemSnapshot::empty(source_.physicalMemoryBytes());
}

SystemSnapshot SystemMonitor::snapshot() {
    // The memory total has to be in place before readMemory, which caps the used bytes at it.
    SystemSnapshot s = emptySnapshot();
    s.cpuPercent = cpuPercent();
    s.gpuPercent = gpuBusyPercent();
    readMemory(s);
    readDisk(s);
    s.thermal = sensors_.read(appleSilicon_);
    return s;
}

double SystemMonitor::cpuPercent() {
    const std::optional<SystemSource::CPUTicks> now = source_.cpuTicks();
    // A failed read keeps the old baseline, so the next good one covers the whole gap.
    if (!now) return 0;
    double result = 0;
    if (lastTicks_) {
        // Unsigned 32-bit subtraction is the difference modulo 2^32, so a counter
        // that wrapped still gives the ticks that passed.
        const std::uint64_t user = std::uint32_t(now->user - lastTicks_->user);
        // For example, a counter going from 4294967290 to 10 has passed 16 ticks.
        const std::uint64_t system = std::uint32_t(now->system - lastTicks_->system);
        const std::uint64_t idle = std::uint32_t(now->idle - lastTicks_->idle);
        const std::uint64_t nice = std::uint32_t(now->nice - lastTicks_->nice);
        const std::uint64_t busy = user + system + nice;
        const std::uint64_t total = busy + idle;
        // Two reads with no tick between them leave 0 instead of dividing by zero. With 30 busy
        // and 90 idle ticks the result is 25.
        if (total > 0) result = double(busy) / double(total) * 100.0;
    }
    lastTicks_ = now;
    return result;
}

std::optional<double> SystemMonitor::gpuBusyPercent() const {
    const std::optional<std::vector<GPUCard>> cards = registry_.cards();
    if (!cards) return std::nullopt;
    // Stays empty when no card reports a load, so unknown is kept apart from an idle 0.
    std::optional<double> busiest;
    for (const GPUCard& card : *cards)
        if (card.busyPercent) busiest = std::max(busiest.value_or(0), *card.busyPercent);
    return busiest;
}

void SystemMonitor::readMemory(SystemSnapshot& snapshot) const {
    const SystemSource::MemoryReading m = source_.memory();
    if (m.inUseBytes) snapshot.memoryUsedBytes = std::min(*m.inUseBytes, snapshot.memoryTotalBytes);
    if (m.swapUsedBytes) snapshot.swapUsedBytes = *m.swapUsedBytes;
    if (m.pressureLevel) snapshot.memoryPressure = *m.pressureLevel;
}

SystemSource::DiskCounters SystemMonitor::diskCounters() const { return source_.diskCounters(); }

void SystemMonitor::readDisk(SystemSnapshot& snapshot) {
    const SystemSource::DiskCounters totals = diskCounters();
    const std::uint64_t now = clock_.uptimeNanos();
    // Rates need a baseline, counters that have not gone back and time that has moved on;
    // otherwise the snapshot's rates stay untouched and only the baseline is renewed.
    if (lastDisk_ && totals.read >= lastDisk_->read && totals.write >= lastDisk_->write && lastDisk_->time < now) {
        const double seconds = double(now - lastDisk_->time) / 1e9;
        snapshot.diskReadPerSec = double(totals.read - lastDisk_->read) / seconds;
        snapshot.diskWritePerSec = double(totals.write - lastDisk_->write) / seconds;
    }
    lastDisk_ = DiskMark{totals.read, totals.write, now};

    if (const auto volume = source_.homeVolumeCapacity()) {
        snapshot.diskFreeBytes = volume->available.value_or(0);
        snapshot.diskTotalBytes = volume->total.value_or(0);
    }
}

std::vector<SystemMonitor::GPUClientTime> SystemMonitor::gpuClientTimes() {
    std::vector<GPUClientTime> times;
    const std::optional<std::vector<GPUClient>> clients = registry_.clients();
    if (!clients) return times;
    QHash<std::int32_t, std::size_t> index;
    for (const GPUClient& client : *clients) {
        const auto it = index.constFind(client.pid);
        if (it == index.constEnd()) {
            // times.size() is the place the next push_back fills, so the index must be written
            // first.
            index.insert(client.pid, times.size());
            times.push_back({client.pid, client.name, client.engineNanos});
        } else {
            GPUClientTime& known = times[*it];
            known.nanos += client.engineNanos;
            known.name = client.name;
        }
    }
    return times;
}

std::vector<GPUClientSample> SystemMonitor::gpuClients() {
    const std::vector<GPUClientTime> times = gpuClientTimes();
    const std::uint64_t now = clock_.uptimeNanos();
    const std::uint64_t interval = lastGPUSampleTime_ != 0 ? now - lastGPUSampleTime_ : 0;
    lastGPUSampleTime_ = now;

    QHash<std::int32_t, std::uint64_t> seen;
    std::vector<GPUClientSample> samples;
    samples.reserve(times.size());
    for (const GPUClientTime& t : times) {
        seen.insert(t.pid, t.nanos);
        GPUClientSample s;
        s.pid = t.pid;
        s.name = t.name;
        if (t.nanos > 0) {
            s.percent = 0;
            // A process new to this call, or whose sum fell because a client left the list, stays
            // at 0. 500 ms of GPU time in 1 s gives 50.
            const auto earlier = lastGPUTimes_.constFind(t.pid);
            if (interval != 0 && earlier != lastGPUTimes_.constEnd() && t.nanos >= *earlier)
                s.percent = std::min(double(t.nanos - *earlier) / double(interval) * 100.0, 100.0);
        }
        samples.push_back(std::move(s));
    }
    // Replaced whole, so a process missing from this call starts again without a baseline.
    lastGPUTimes_ = std::move(seen);
    return samples;
}

} // namespace tavimo
