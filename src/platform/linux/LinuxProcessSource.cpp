#include "platform/linux/LinuxProcessSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tavimo {

namespace {

using linuxfs::readSmallFile;

constexpr std::uint64_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

} // namespace

LinuxProcessSource::LinuxProcessSource(QString procRoot)
    : root_(std::move(procRoot)),
      ticksPerSecond_(sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100),
      pageSize_(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096) {}

QByteArray LinuxProcessSource::path(std::int32_t pid, const char* leaf) const {
    return root_.toLocal8Bit() + '/' + QByteArray::number(pid) + '/' + leaf;
}

std::optional<LinuxProcessSource::Stat> LinuxProcessSource::parseStat(const QByteArray& text) {
    // "pid (comm) state ppid ..." where comm may itself hold spaces and parentheses.
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    Stat st;
    st.comm = text.mid(open + 1, close - open - 1);
    const QList<QByteArray> f = text.mid(close + 2).trimmed().split(' ');
    // f[0] is field 3 (state); field N is f[N - 3].
    if (f.size() < 22) return std::nullopt;
    bool ok = true, all = true;
    st.ppid = f[1].toInt(&ok); all &= ok;
    st.flags = f[6].toULongLong(&ok); all &= ok;
    st.utimeTicks = f[11].toULongLong(&ok); all &= ok;
    st.stimeTicks = f[12].toULongLong(&ok); all &= ok;
    st.startTicks = f[19].toULongLong(&ok); all &= ok;
    st.rssPages = f[21].toLongLong(&ok); all &= ok;
    if (!all) return std::nullopt;
    return st;
}

std::optional<LinuxProcessSource::Stat> LinuxProcessSource::readStat(std::int32_t pid) const {
    const auto text = readSmallFile(path(pid, "stat"));
    if (!text) return std::nullopt;
    return parseStat(*text);
}

std::vector<std::int32_t> LinuxProcessSource::allPIDs() const {
    std::vector<std::int32_t> pids;
    DIR* dir = ::opendir(root_.toLocal8Bit().constData());
    if (!dir) return pids;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || pid <= 0) continue;
        pids.push_back(std::int32_t(pid));
    }
    ::closedir(dir);
    return pids;
}

std::optional<ProcessInfo> LinuxProcessSource::info(std::int32_t pid) const {
    const auto st = readStat(pid);
    if (!st || (st->flags & kKernelThreadFlag)) return std::nullopt;
    ProcessInfo info;
    info.cpuTimeNanos = (st->utimeTicks + st->stimeTicks) * (1'000'000'000ull / std::uint64_t(ticksPerSecond_));
    info.parentPID = st->ppid;
    info.startTime = st->startTicks;
    info.residentBytes = st->rssPages > 0 ? std::uint64_t(st->rssPages) * std::uint64_t(pageSize_) : 0;
    return info;
}

std::optional<QByteArray> LinuxProcessSource::executablePath(std::int32_t pid) const {
    char buf[4096];
    const ssize_t n = ::readlink(path(pid, "exe").constData(), buf, sizeof buf - 1);
    if (n > 0) {
        QByteArray p(buf, n);
        // A replaced or removed executable still names the program that runs.
        if (p.endsWith(" (deleted)")) p.chop(10);
        return p;
    }
    // Without access to the link, the command line's first word is the program as started.
    const auto cmdline = readSmallFile(path(pid, "cmdline"));
    if (cmdline && !cmdline->isEmpty()) {
        const QByteArray first = cmdline->left(cmdline->indexOf('\0') < 0 ? cmdline->size() : cmdline->indexOf('\0'));
        if (!first.isEmpty()) return first;
    }
    return std::nullopt;
}

std::optional<QByteArray> LinuxProcessSource::shortName(std::int32_t pid) const {
    auto comm = readSmallFile(path(pid, "comm"));
    if (!comm) return std::nullopt;
    if (comm->endsWith('\n')) comm->chop(1);
    if (comm->isEmpty()) return std::nullopt;
    return comm;
}

int LinuxProcessSource::activeProcessorCount() const {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

std::int32_t LinuxProcessSource::ownPID() const { return std::int32_t(::getpid()); }

ProcessSource& ProcessSource::system() {
    static LinuxProcessSource source;
    return source;
}

} // namespace tavimo
