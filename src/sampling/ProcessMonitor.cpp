#include "sampling/ProcessMonitor.h"

#include "platform/CommandRunner.h"

#include <algorithm>

namespace tavimo {

namespace {

QString lastPathComponent(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QByteArray upToFirstZero(const QByteArray& bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

QString processName(std::int32_t pid, const ProcessSource& source) {
    if (const auto path = source.executablePath(pid)) {
        const QByteArray bytes = upToFirstZero(*path);
        if (!bytes.isEmpty()) {
            const QString name = lastPathComponent(stringFromData(bytes));
            if (!name.isEmpty()) return name;
        }
    }
    if (const auto shortName = source.shortName(pid)) {
        const QByteArray bytes = upToFirstZero(*shortName);
        if (!bytes.isEmpty()) return stringFromData(bytes);
    }
    return QStringLiteral("Process ") + QString::number(pid);
}

ProcessMonitor::ProcessMonitor(const ProcessSource& source, const Clock& clock)
    : source_(source), clock_(clock), coreCount_(std::max(1, source.activeProcessorCount())) {}

std::vector<ProcessSample> ProcessMonitor::sample() {
    const std::uint64_t now = clock_.uptimeNanos();
    const std::uint64_t interval = lastTime_ != 0 && now > lastTime_ ? now - lastTime_ : 0;
    lastTime_ = now;

    QHash<std::int32_t, std::uint64_t> newCPU;
    QHash<std::int32_t, QString> newNames;
    const std::vector<std::int32_t> pids = source_.allPIDs();
    newCPU.reserve(qsizetype(pids.size()));
    newNames.reserve(qsizetype(pids.size()));

    std::vector<ProcessSample> list;
    list.reserve(pids.size());
    for (const std::int32_t pid : pids) {
        const auto info = source_.info(pid);
        if (!info) continue;
        const std::uint64_t cpu = info->cpuTimeNanos;
        newCPU.insert(pid, cpu);

        auto cached = nameCache_.constFind(pid);
        const QString name = cached != nameCache_.constEnd() ? *cached : processName(pid, source_);
        newNames.insert(pid, name);

        double share = 0;
        if (interval != 0) {
            auto earlier = lastCPU_.constFind(pid);
            if (earlier != lastCPU_.constEnd() && cpu >= *earlier)
                share = double(cpu - *earlier) / double(interval) / double(coreCount_) * 100.0;
        }
        list.push_back({pid, name, std::min(share, 100.0), info->parentPID});
    }

    lastCPU_ = std::move(newCPU);
    nameCache_ = std::move(newNames);
    std::stable_sort(list.begin(), list.end(), [](const ProcessSample& a, const ProcessSample& b) {
        return a.cpuPercentOfMac > b.cpuPercentOfMac;
    });
    return list;
}

} // namespace tavimo
