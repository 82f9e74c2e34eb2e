#include "sampling/SystemMonitor.h"

#include "platform/HardwareSource.h"
#include "sampling/GPUInfo.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

namespace tavimo {

SystemMonitor::SystemMonitor()
    : SystemMonitor(SystemSource::system(), GPURegistry::system(), SensorSource::system(), Clock::system(),
                    HardwareSource::system().isArm64()) {}

SystemMonitor::SystemMonitor(const SystemSource& source, GPURegistry& registry, const SensorSource& sensors,
                             const Clock& clock, bool appleSilicon)
    : source_(source), registry_(registry), clock_(clock), sensors_(sensors), appleSilicon_(appleSilicon) {}

SystemSnapshot SystemMonitor::emptySnapshot() const {
    return SystemSnapshot::empty(source_.physicalMemoryBytes());
}

SystemSnapshot SystemMonitor::snapshot() {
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
    if (!now) return 0;
    double result = 0;
    if (lastTicks_) {
        // Unsigned 32-bit subtraction is the difference modulo 2^32, so a counter
        // that wrapped still gives the ticks that passed.
        const std::uint64_t user = std::uint32_t(now->user - lastTicks_->user);
        const std::uint64_t system = std::uint32_t(now->system - lastTicks_->system);
        const std::uint64_t idle = std::uint32_t(now->idle - lastTicks_->idle);
        const std::uint64_t nice = std::uint32_t(now->nice - lastTicks_->nice);
        const std::uint64_t busy = user + system + nice;
        const std::uint64_t total = busy + idle;
        if (total > 0) result = double(busy) / double(total) * 100.0;
    }
    lastTicks_ = now;
    return result;
}

std::optional<double> SystemMonitor::gpuBusyPercent() const {
    const std::optional<std::vector<Accelerator>> accelerators = registry_.accelerators();
    if (!accelerators) return std::nullopt;
    std::optional<double> busiest;
    for (const Accelerator& a : *accelerators) {
        if (!a.properties) continue;
        const std::optional<double> v =
            acceleratorUtilization(a.properties->value(QStringLiteral("PerformanceStatistics")).toMap());
        if (v) busiest = std::max(busiest.value_or(0), *v);
    }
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

std::optional<SystemMonitor::ClientCreator> SystemMonitor::parseClientCreator(const QString& text) {
    if (!text.startsWith(QLatin1String("pid "))) return std::nullopt;
    const QString rest = text.mid(4);
    const int comma = rest.indexOf(QLatin1Char(','));
    QStringList pieces;
    if (comma < 0) pieces << rest;
    else pieces << rest.left(comma) << rest.mid(comma + 1);
    pieces.removeAll(QString());
    if (pieces.isEmpty()) return std::nullopt;

    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = pieces[0].trimmed();
    if (!decimal.match(number).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong pid = number.toLongLong(&ok, 10);
    if (!ok || pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;

    ClientCreator creator;
    creator.pid = std::int32_t(pid);
    creator.name = pieces.size() > 1 ? pieces[1].trimmed() : QStringLiteral("Process ") + QString::number(pid);
    return creator;
}

std::vector<SystemMonitor::GPUClientTime> SystemMonitor::gpuClientTimes() {
    std::vector<GPUClientTime> times;
    const std::optional<std::vector<AcceleratorClient>> clients = registry_.clients();
    if (!clients) return times;
    QHash<std::int32_t, std::size_t> index;
    for (const AcceleratorClient& client : *clients) {
        if (client.creator.metaType().id() != QMetaType::QString) continue;
        const std::optional<ClientCreator> creator = parseClientCreator(client.creator.toString());
        if (!creator) continue;

        std::uint64_t nanos = 0;
        if (client.appUsage.metaType().id() == QMetaType::QVariantList) {
            const QVariantList usage = client.appUsage.toList();
            const bool allTables = std::all_of(usage.begin(), usage.end(), [](const QVariant& v) {
                return v.metaType().id() == QMetaType::QVariantMap;
            });
            if (allTables)
                for (const QVariant& entry : usage)
                    nanos += registryUnsigned(entry.toMap().value(QStringLiteral("accumulatedGPUTime"))).value_or(0);
        }

        const auto it = index.constFind(creator->pid);
        if (it == index.constEnd()) {
            index.insert(creator->pid, times.size());
            times.push_back({creator->pid, creator->name, nanos});
        } else {
            GPUClientTime& known = times[*it];
            known.nanos += nanos;
            known.name = creator->name;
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
            const auto earlier = lastGPUTimes_.constFind(t.pid);
            if (interval != 0 && earlier != lastGPUTimes_.constEnd() && t.nanos >= *earlier)
                s.percent = std::min(double(t.nanos - *earlier) / double(interval) * 100.0, 100.0);
        }
        samples.push_back(std::move(s));
    }
    lastGPUTimes_ = std::move(seen);
    return samples;
}

} // namespace tavimo
