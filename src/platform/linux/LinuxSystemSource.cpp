#include "platform/linux/LinuxSystemSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QDir>

#include <sys/statvfs.h>

namespace tavimo {

namespace {

constexpr std::uint64_t kSectorBytes = 512;  // /proc/diskstats counts 512-byte sectors

// PSI "avg10" share of one line ("some" or "full"); none when absent.
std::optional<double> pressureAvg10(const QByteArray& text, const QByteArray& kind) {
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.value(0) != kind) continue;
        for (const QByteArray& word : words)
            if (word.startsWith("avg10=")) {
                bool ok = false;
                const double v = word.mid(6).toDouble(&ok);
                if (ok) return v;
            }
    }
    return std::nullopt;
}

} // namespace

LinuxSystemSource::LinuxSystemSource(QString procRoot, QString sysRoot, QString homePath)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)),
      home_(homePath.isEmpty() ? QDir::homePath() : std::move(homePath)) {}

std::optional<SystemSource::CPUTicks> LinuxSystemSource::cpuTicks() const {
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/stat"));
    if (!text || !text->startsWith("cpu ")) return std::nullopt;
    // cpu user nice system idle iowait irq softirq steal …
    const QList<QByteArray> f = text->left(text->indexOf('\n')).simplified().split(' ');
    if (f.size() < 5) return std::nullopt;
    std::uint64_t v[8] = {};
    for (int i = 0; i < 8 && i + 1 < f.size(); ++i) {
        bool ok = false;
        v[i] = f[i + 1].toULongLong(&ok);
        if (!ok) return std::nullopt;
    }
    // Waiting for I/O is idle time; interrupt work is system time; time the
    // hypervisor gave another guest (steal) was not ours to use, so it is busy,
    // as top counts it. The counters are handed on as their low 32 bits, as the
    // sampler expects.
    CPUTicks t;
    t.user = std::uint32_t(v[0]);
    t.nice = std::uint32_t(v[1]);
    t.system = std::uint32_t(v[2] + v[5] + v[6] + v[7]);
    t.idle = std::uint32_t(v[3] + v[4]);
    return t;
}

std::uint64_t LinuxSystemSource::physicalMemoryBytes() const {
    std::call_once(physicalOnce_, [this] { physical_ = linuxfs::installedMemoryBytes(proc_, sys_); });
    return physical_;
}

SystemSource::MemoryReading LinuxSystemSource::memory() const {
    MemoryReading r;
    const auto m = linuxfs::readMeminfo(proc_);
    // What cannot be dropped without paging: process memory, shared memory and
    // the kernel's own unreclaimable memory (the counterpart of wired memory).
    if (m.contains("AnonPages"))
        r.inUseBytes = m.value("AnonPages") + m.value("Shmem") + m.value("SUnreclaim") + m.value("KernelStack")
            + m.value("PageTables");
    if (m.contains("SwapTotal") && m.contains("SwapFree")) {
        const std::uint64_t total = m.value("SwapTotal"), free = m.value("SwapFree");
        r.swapUsedBytes = total > free ? total - free : 0;
    }
    r.pressureLevel = pressureLevel();
    return r;
}

std::optional<std::int32_t> LinuxSystemSource::pressureLevel() const {
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/pressure/memory"));
    if (!text) return std::nullopt;
    const std::optional<double> some = pressureAvg10(*text, "some");
    const std::optional<double> full = pressureAvg10(*text, "full");
    if (!some && !full) return std::nullopt;
    // Critical when every task stalled on memory for a tenth of the last 10 s;
    // warning when some task did.
    if (full.value_or(0) >= 10) return 4;
    if (some.value_or(0) >= 10) return 2;
    return 1;
}

SystemSource::DiskCounters LinuxSystemSource::diskCounters() const {
    DiskCounters totals;
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/diskstats"));
    if (!text) return totals;
    QMutexLocker lock(&diskMutex_);
    for (const QByteArray& line : text->split('\n')) {
        // major minor name reads merged sectorsRead msRead writes merged sectorsWritten …
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10) continue;
        auto known = physicalDisk_.find(f[2]);
        if (known == physicalDisk_.end())
            known = physicalDisk_.insert(f[2], linuxfs::isPhysicalDisk(sys_, QString::fromLocal8Bit(f[2])));
        if (!*known) continue;
        totals.read += f[5].toULongLong() * kSectorBytes;
        totals.write += f[9].toULongLong() * kSectorBytes;
    }
    return totals;
}

std::optional<SystemSource::VolumeCapacity> LinuxSystemSource::volumeCapacity(const QString& path) const {
    // Blocks free to unprivileged users: what an app can actually use.
    struct statvfs st {};
    if (::statvfs(path.toLocal8Bit().constData(), &st) != 0) return std::nullopt;
    VolumeCapacity v;
    v.available = std::int64_t(st.f_bavail) * std::int64_t(st.f_frsize);
    v.total = std::int64_t(st.f_blocks) * std::int64_t(st.f_frsize);
    return v;
}

SystemSource& SystemSource::system() {
    static LinuxSystemSource source;
    return source;
}

} // namespace tavimo
