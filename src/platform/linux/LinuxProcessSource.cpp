#include "platform/linux/LinuxProcessSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

namespace tavimo {

namespace {

using linuxfs::readSmallFile;

constexpr std::uint64_t kKernelThreadFlag = 0x00200000;  // PF_KTHREAD

} // namespace

LinuxProcessSource::LinuxProcessSource(QString procRoot)
    : root_(std::move(procRoot)), rootBytes_(root_.toLocal8Bit()) {}

QByteArray LinuxProcessSource::path(std::int32_t pid, const char* leaf) const {
    return root_.toLocal8Bit() + '/' + QByteArray::number(pid) + '/' + leaf;
}

std::optional<LinuxProcessSource::Stat> LinuxProcessSource::parseStat(std::string_view text) {
    // "pid (comm) state ppid ..." where comm may itself hold spaces and parentheses.
    // The name ends at the line's last ")": only numbers follow it. The library's
    // memrchr searches backwards a word at a time; a search character by character
    // over the ~250 bytes of numbers after the name was a fifth of the parse.
    const std::size_t open = text.find('(');
    const void* last = text.empty() ? nullptr : ::memrchr(text.data(), ')', text.size());
    if (open == std::string_view::npos || !last) return std::nullopt;
    const std::size_t close = std::size_t(static_cast<const char*>(last) - text.data());
    if (close < open) return std::nullopt;
    Stat st;
    st.comm = text.substr(open + 1, close - open - 1);

    // Runs on every process at every tick: walk the fields in place, no allocation.
    // Field N of the line (1-based) is number N - 3 after the state (field 3).
    // A plain scan for the separators: a search for either of two characters asks
    // the library once per character, which cost more than the rest of the sample.
    const char* p = close + 2 <= text.size() ? text.data() + close + 2 : text.data() + text.size();
    const char* const end = text.data() + text.size();
    int field = 3;
    int parsed = 0;
    while (p < end && field <= 24) {
        const char* stop = p;
        while (stop < end && *stop != ' ' && *stop != '\n') ++stop;
        const std::string_view word(p, std::size_t(stop - p));
        p = stop < end ? stop + 1 : end;
        auto number = [&](auto& out) {
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
            if (ec == std::errc() && ptr == word.data() + word.size()) ++parsed;
        };
        switch (field) {
        case 3: st.state = word.empty() ? 0 : word.front(); break;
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
    // Fields 26 to 28, kept as text only to compare: the library's word-wide search
    // skips the long numbers from field 25 on at a fraction of the scan's cost. A line
    // without them still gives the facts above.
    const auto space = [end](const char* from) -> const char* {
        return from && from < end ? static_cast<const char*>(::memchr(from, ' ', std::size_t(end - from))) : nullptr;
    };
    const auto after = [](const char* at) { return at ? at + 1 : nullptr; };
    if (field == 25) {
        const char* const layout = after(space(p));
        if (const char* const stack = after(space(after(space(layout))))) {
            const char* stop = space(stack);
            if (!stop) stop = std::find(stack, end, '\n');
            st.layout = std::string_view(layout, std::size_t(stop - layout));
        }
    }
    return st;
}

ssize_t LinuxProcessSource::readStat(std::int32_t pid, char* buf, std::size_t size) const {
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%d/stat", rootBytes_.constData(), pid);
    if (n <= 0 || std::size_t(n) >= sizeof path) return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, buf, size);
    ::close(fd);
    return got;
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

bool LinuxProcessSource::isKernelThread(const Stat& st) { return (st.flags & kKernelThreadFlag) != 0; }

ProcessInfo LinuxProcessSource::toInfo(const Stat& st) {
    static const std::uint64_t nanosPerTick = 1'000'000'000ull / std::uint64_t(sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100);
    static const std::uint64_t pageSize = std::uint64_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    ProcessInfo info;
    info.cpuTimeNanos = (st.utimeTicks + st.stimeTicks) * nanosPerTick;
    info.parentPID = st.ppid;
    info.startTime = st.startTicks;
    info.residentBytes = st.rssPages > 0 ? std::uint64_t(st.rssPages) * pageSize : 0;
    // An exec sets the short name from the new file's name and lays out new code and
    // stack (placed at random): a script that execs a program of its own name still
    // changes the layout, and a process this one may not look into its short name.
    const std::hash<std::string_view> hash;
    info.programMark = hash(st.comm) * 0x9e3779b97f4a7c15ull ^ hash(st.layout);
    return info;
}

std::optional<ProcessInfo> LinuxProcessSource::info(std::int32_t pid) const {
    char buf[2048];
    std::optional<Stat> st;
    if (const ssize_t got = readStat(pid, buf, sizeof buf); got > 0) st = parseStat(std::string_view(buf, std::size_t(got)));
    if (!st || isKernelThread(*st)) return std::nullopt;
    return toInfo(*st);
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
    // Without access to the link (another user's process), the command line's
    // first word may name the program, but only when it is the program's own path.
    const auto cmdline = readSmallFile(path(pid, "cmdline"));
    const auto comm = shortName(pid);
    if (!cmdline || !comm) return std::nullopt;
    return programInCommandLine(*cmdline, *comm);
}

std::optional<QByteArray> LinuxProcessSource::programInCommandLine(const QByteArray& cmdline, const QByteArray& comm) {
    // Processes rewrite their command lines ("sshd: root@pts/0", "postgres: 15/main:
    // checkpointer") and `exec -a` sets any first word, while the kernel's short name
    // is the executable's file name cut to 15 bytes. A path whose file name begins
    // with that short name is the program; anything else is not believed.
    const qsizetype end = cmdline.indexOf('\0');
    const QByteArray first = end < 0 ? cmdline : cmdline.left(end);
    const qsizetype slash = first.lastIndexOf('/');
    if (slash < 0 || comm.isEmpty()) return std::nullopt;
    const QByteArray base = first.mid(slash + 1);
    if (!base.startsWith(comm)) return std::nullopt;
    return first;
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

std::optional<std::uint32_t> LinuxProcessSource::ownerUID(std::int32_t pid) const {
    // The status file, not the owner of the /proc folder: a process that made itself
    // undumpable (key agents, some browsers) shows its folder as root's.
    const std::optional<QByteArray> status = readSmallFile(path(pid, "status"));
    if (!status) return std::nullopt;
    return effectiveUIDInStatus(std::string_view(status->constData(), std::size_t(status->size())));
}

std::optional<std::uint32_t> LinuxProcessSource::effectiveUIDInStatus(std::string_view status) {
    // "Uid:\t1000\t1000\t1000\t1000": real, effective, saved and file-system ids.
    const std::size_t line = status.starts_with("Uid:") ? 0 : status.find("\nUid:");
    if (line == std::string_view::npos) return std::nullopt;
    std::string_view rest = status.substr(line + (line == 0 ? 4 : 5));
    rest = rest.substr(0, rest.find('\n'));
    std::uint32_t ids[2] = {};
    for (std::uint32_t& id : ids) {
        const std::size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) return std::nullopt;
        const auto [end, error] = std::from_chars(rest.data() + start, rest.data() + rest.size(), id);
        if (error != std::errc{}) return std::nullopt;
        rest.remove_prefix(std::size_t(end - rest.data()));
    }
    return ids[1];
}

std::uint32_t LinuxProcessSource::ownUID() const { return std::uint32_t(::geteuid()); }

ProcessSource& ProcessSource::system() {
    static LinuxProcessSource source;
    return source;
}

std::optional<std::uint64_t> LinuxProcessSource::cpuClockNanos(std::int32_t pid) {
    // The kernel's CPU clock of a whole process: (~pid << 3) | CPUCLOCK_SCHED (2).
    // Anyone may read it, and it counts every nanosecond run, which the clock
    // ticks of /proc/PID/stat do not: a short run there may not show at all.
    const clockid_t id = clockid_t((~unsigned(pid) << 3) | 2u);
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0) return std::nullopt;
    return std::uint64_t(ts.tv_sec) * 1'000'000'000ull + std::uint64_t(ts.tv_nsec);
}

} // namespace tavimo
