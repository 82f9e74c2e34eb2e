#include "platform/linux/LinuxProcessSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tavimo {

namespace {

using linuxfs::readSmallFile;

constexpr std::uint64_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

} // namespace

LinuxProcessSource::LinuxProcessSource(QString procRoot)
    : root_(std::move(procRoot)),
      rootBytes_(root_.toLocal8Bit()),
      ticksPerSecond_(sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100),
      pageSize_(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096) {}

QByteArray LinuxProcessSource::path(std::int32_t pid, const char* leaf) const {
    return root_.toLocal8Bit() + '/' + QByteArray::number(pid) + '/' + leaf;
}

std::optional<LinuxProcessSource::Stat> LinuxProcessSource::parseStat(std::string_view text) {
    // "pid (comm) state ppid ..." where comm may itself hold spaces and parentheses.
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat st;
    st.comm = QByteArray(text.data() + open + 1, qsizetype(close - open - 1));

    // Runs on every process at every tick: walk the fields in place, no allocation.
    // Field N of the line (1-based) is number N - 3 after the state (field 3).
    std::string_view rest = close + 2 <= text.size() ? text.substr(close + 2) : std::string_view();
    int field = 3;
    int parsed = 0;
    while (!rest.empty() && field <= 24) {
        const std::size_t space = rest.find_first_of(" \n");
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        auto number = [&](auto& out) {
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
            if (ec == std::errc() && ptr == word.data() + word.size()) ++parsed;
        };
        switch (field) {
        case 4: number(st.ppid); break;
        case 9: number(st.flags); break;
        case 14: number(st.utimeTicks); break;
        case 15: number(st.stimeTicks); break;
        case 22: number(st.startTicks); break;
        case 24: number(st.rssPages); break;
        default: break;
        }
        ++field;
    }
    if (parsed != 6) return std::nullopt;
    return st;
}

std::optional<LinuxProcessSource::Stat> LinuxProcessSource::readStat(std::int32_t pid) const {
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%d/stat", rootBytes_.constData(), pid);
    if (n <= 0 || std::size_t(n) >= sizeof path) return std::nullopt;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[2048];
    const ssize_t got = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    return parseStat(std::string_view(buf, std::size_t(got)));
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
