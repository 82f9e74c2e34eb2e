#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"
#include "platform/linux/DBusSystemdUserManager.h"
#include "platform/linux/LinuxProcessControl.h"
#include "support/AppModelFixture.h"
#include "support/ChildProcess.h"
#include "support/PrivateBus.h"
#include "support/SystemdManagerStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// A process that keeps growing trees of short-lived processes, each of which starts two
// and waits for them, down `depth` levels, two trees at a time: hundreds of members, most
// of them being born or ending at any moment. It leads a process group of its own, which
// ends as a whole with it.
class ForkingTree {
public:
    explicit ForkingTree(int depth) {
        pid_ = ::fork();
        if (pid_ != 0) {
            if (pid_ > 0) ::setpgid(pid_, pid_);
            return;
        }
        ::setpgid(0, 0);
        for (;;) {
            for (int i = 0; i < 2; ++i)
                if (::fork() == 0) node(depth);
            for (int i = 0; i < 2; ++i) ::wait(nullptr);
        }
    }
    ~ForkingTree() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    ForkingTree(const ForkingTree&) = delete;
    ForkingTree& operator=(const ForkingTree&) = delete;

    pid_t pid() const { return pid_; }
    // Processes in the tree's group now.
    int members() const {
        int n = 0;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (number && ::getpgid(pid) == pid_) ++n;
        }
        return n;
    }

private:
    [[noreturn]] static void node(int depth) {
        if (depth > 0) {
            for (int i = 0; i < 2; ++i)
                if (::fork() == 0) node(depth - 1);
            for (int i = 0; i < 2; ++i) ::wait(nullptr);
        } else {
            // A leaf does a little work before it ends.
            const timespec work{0, 2'000'000};
            ::nanosleep(&work, nullptr);
        }
        ::_exit(0);
    }

    pid_t pid_ = -1;
};

// The CPU weight (cgroup v1 shares) of the group `pid` is in; none when unreadable.
std::optional<int> cpuShares(pid_t pid) {
    QFile cgroups(QStringLiteral("/proc/%1/cgroup").arg(pid));
    if (!cgroups.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : cgroups.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 3 || !parts[1].split(',').contains("cpu")) continue;
        QFile shares(QStringLiteral("/sys/fs/cgroup/cpu") + QString::fromUtf8(parts[2]) + QStringLiteral("/cpu.shares"));
        if (!shares.open(QIODevice::ReadOnly)) return std::nullopt;
        return shares.readAll().trimmed().toInt();
    }
    return std::nullopt;
}

// Members of the tree's process group at the lowest weight (2).
int atLowWeight(pid_t group) {
    int n = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number && ::getpgid(pid) == group && cpuShares(pid) == 2) ++n;
    }
    return n;
}

// A hub whose process samples are the tree at 10 % and the boosted app at 1 %.
class TreeHub : public AppModel {
public:
    using AppModel::AppModel;
    std::vector<ProcessSample> nextProcesses;

protected:
    void sampleProcesses() override { setProcesses(nextProcesses); }
};

// An app that only waits, chosen as the target of a hub that samples it beside `others`
// and moves processes through `control`; the app ends with it.
struct WaitingTarget {
    pid_t app;
    std::unique_ptr<TreeHub> hub;

    WaitingTarget(test::AppModelFixture& f, ProcessControl& control, std::vector<ProcessSample> others)
        : app(::fork()) {
        if (app == 0) {
            ::pause();
            ::_exit(0);
        }
        AppModel::Setup setup = f.setup();
        setup.control = &control;
        setup.processes = &ProcessSource::system();
        setup.queues = dispatch::Queues{};
        hub = std::make_unique<TreeHub>(std::move(setup));
        others.push_back(ProcessSample{app, QStringLiteral("Editor"), 1, 1});
        hub->nextProcesses = std::move(others);
        hub->tick();
        hub->chooseTarget(app);
    }
    ~WaitingTarget() {
        ::kill(app, SIGKILL);
        ::waitpid(app, nullptr, 0);
    }
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread, in ms.
double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest turn of the main thread's event loop, in ms: its wall time and what the
// thread itself computed in it (the rest it waited, or the machine ran something else).
struct Turn {
    double wall = 0;
    double cpu = 0;
};

// Runs the main thread's event loop until `done`, at most 120 s; its longest turn (the
// work's answer on the main thread among them).
template <class Done>
Turn serveUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    Turn longest;
    while (!done() && std::chrono::steady_clock::now() < end) {
        const auto turn = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (const double wall = msSince(turn); wall > longest.wall) longest = {wall, threadCpuMs() - cpu};
        QThread::msleep(1);
    }
    return longest;
}

// Heavy load beside the bench: stress-ng's CPU workers and fork workers, ended with it.
// `ownGroup`: in a control group of their own at the normal weight, as another app's load
// is in its own unit on a desktop (a tree whose weight comes back then gets its share
// again at once); else beside the bench's own threads, which then wait for a core too.
class HeavyLoad {
public:
    HeavyLoad(int cpuWorkers, bool ownGroup)
        : group_(ownGroup ? QStringLiteral("/sys/fs/cgroup/cpu/tavimo-bench-load-%1").arg(::getpid())
                          : QStringLiteral("/sys/fs/cgroup/cpu")) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("stress-ng"));
        if (program.isEmpty() || (ownGroup && !QDir().mkdir(group_))) return;
        stress_.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("echo $$ > '%1/cgroup.procs' && exec '%2' --cpu %3 --fork %4 "
                                                            "--timeout 600s --quiet")
                                                 .arg(group_, program)
                                                 .arg(cpuWorkers)
                                                 .arg(cpuWorkers / 4)});
        stress_.waitForStarted();
        // The workers are running once the load has had a moment to build.
        QThread::msleep(2000);
    }
    ~HeavyLoad() {
        stress_.terminate();
        if (!stress_.waitForFinished(10000)) stress_.kill();
        stress_.waitForFinished();
        // Its workers end with it; a group of its own goes once they have.
        if (group_ != QLatin1String("/sys/fs/cgroup/cpu"))
            test::ChildProcess::eventually([&] { return QDir().rmdir(group_) || !QFileInfo::exists(group_); },
                                           std::chrono::seconds(30));
    }
    bool running() const { return stress_.state() == QProcess::Running; }

private:
    QString group_;
    QProcess stress_;
};

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

AIOptions holdBackOnly() {
    AIOptions options;
    options.topPriority = options.freeMemory = options.lowPowerOff = options.keepAwake = false;
    options.pauseHelpers = options.excludeFromBackup = options.discreteGPU = options.gpuMemoryBoost = false;
    options.lowerOthers = true;
    return options;
}

} // namespace

// Turn off Boost of a manual boost that held back a forking tree on real control groups
// (as root), with stress-ng's workers beside it (state.range(0) CPU workers and a quarter
// as many fork workers; in a group of their own where state.range(1) is 1): how long the boost lane stays busy (the Boost and away buttons
// wait for it), until the step lines are back, and how many of the tree the lane left at
// the lowest weight once it was free.
static void BM_BoostUndoForkingTreeLaneBusyUnderLoad(benchmark::State& state) {
    if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/sys/fs/cgroup/cpu/cpu.shares"))) {
        state.SkipWithError("needs root and a cgroup v1 cpu hierarchy");
        return;
    }
    HeavyLoad load(int(state.range(0)), state.range(1) == 1);
    if (!load.running()) {
        state.SkipWithError("stress-ng is not installed");
        return;
    }
    test::AppModelFixture f;
    double busy = 0, worst = 0, lines = 0, members = 0, left = 0, loadSum = 0;
    int overSecond = 0;
    for (auto _ : state) {
        ForkingTree tree(7);
        WaitingTarget target(f, ProcessControl::system(), {ProcessSample{tree.pid(), QStringLiteral("forker"), 10, 1}});
        TreeHub& hub = *target.hub;
        hub.startFullBoost(holdBackOnly(), AIWorkload::cpu);
        serveUntil([&] { return hub.aiActive() && !hub.boostWorking(); });
        QThread::msleep(300);
        members += tree.members();
        loadSum += loadAverage();

        const auto start = std::chrono::steady_clock::now();
        hub.turnFullBoostOff();
        serveUntil([&] { return !hub.boostWorking(); });
        const double laneBusy = msSince(start);
        left += atLowWeight(tree.pid());
        serveUntil([&] { return !hub.aiActive(); });
        lines += msSince(start);
        state.SetIterationTime(laneBusy / 1000);
        busy += laneBusy;
        worst = std::max(worst, laneBusy);
        overSecond += laneBusy > 1000 ? 1 : 0;
    }
    const double n = double(state.iterations());
    state.counters["lane_busy_ms"] = busy / n;
    state.counters["lane_busy_worst_ms"] = worst;
    state.counters["undos_lane_over_1s"] = overSecond;
    state.counters["until_lines_ms"] = lines / n;
    state.counters["members_at_undo"] = members / n;
    state.counters["left_at_low_weight"] = left / n;
    state.counters["load_average"] = loadSum / n;
}
BENCHMARK(BM_BoostUndoForkingTreeLaneBusyUnderLoad)->Args({64, 1})->Args({200, 0})->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// Quit while the user's systemd manager has stopped answering (a stand-in on a bus of the
// bench's own that takes every call and answers none), with state.range(0) apps held back
// in scopes of their own by a manual boost: how long the quit's restore takes.
static void BM_QuitWithAManagerThatDoesNotAnswer(benchmark::State& state) {
    double total = 0, worst = 0;
    for (auto _ : state) {
        test::PrivateBus bus;
        if (!bus.up()) {
            state.SkipWithError("dbus-daemon is not installed");
            return;
        }
        test::SystemdManagerStandIn manager(bus.address());
        std::vector<std::unique_ptr<test::ChildProcess>> held;
        std::vector<ProcessSample> samples;
        for (int i = 0; i < state.range(0); ++i) {
            held.push_back(std::make_unique<test::ChildProcess>(QList<QByteArray>{"/bin/sleep", "120"}));
            const pid_t pid = held.back()->pid();
            // Each shares its unit with another process, so it is held in a scope of its own.
            manager.addUnit(QStringLiteral("app-%1.scope").arg(pid), {.pids = {pid, 4000000 + pid}, .cpuWeight = 100});
            samples.push_back(ProcessSample{pid, QStringLiteral("busy%1").arg(i), 10, 1});
        }
        LinuxProcessControl control(QStringLiteral("/proc"),
                                    DBusSystemdUserManager::connect(bus.connect(QStringLiteral("app"))),
                                    QStringLiteral("/nonexistent/mountinfo"));
        test::AppModelFixture f;
        WaitingTarget target(f, control, std::move(samples));
        TreeHub& hub = *target.hub;
        hub.startFullBoost(holdBackOnly(), AIWorkload::cpu);
        serveUntil([&] { return hub.aiActive() && !hub.boostWorking(); });
        manager.setSilent(true);

        const auto start = std::chrono::steady_clock::now();
        hub.restoreAll();
        const double quit = msSince(start);
        state.SetIterationTime(quit / 1000);
        total += quit;
        worst = std::max(worst, quit);
    }
    state.counters["quit_ms"] = total / double(state.iterations());
    state.counters["quit_worst_ms"] = worst;
}
BENCHMARK(BM_QuitWithAManagerThatDoesNotAnswer)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Turn off Boost of a manual boost that held back a process growing a forking tree, on
// real control groups (as root): the time the window's thread is blocked by the call
// (the manual time), the whole undo until its lines arrive, the tree's members at the
// undo, and how many of them the undo left at the lowest weight.
static void BM_BoostUndoForkingTreeWindowBlocked(benchmark::State& state) {
    if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/sys/fs/cgroup/cpu/cpu.shares"))) {
        state.SkipWithError("needs root and a cgroup v1 cpu hierarchy");
        return;
    }
    test::AppModelFixture f;
    double blocked = 0, windowCpu = 0, total = 0, members = 0, left = 0, worstBlocked = 0;
    Turn longestTurn;
    for (auto _ : state) {
        ForkingTree tree(int(state.range(0)));
        WaitingTarget target(f, ProcessControl::system(), {ProcessSample{tree.pid(), QStringLiteral("forker"), 10, 1}});
        TreeHub& hub = *target.hub;
        AIOptions options;
        options.topPriority = options.freeMemory = options.lowPowerOff = options.keepAwake = false;
        options.pauseHelpers = options.excludeFromBackup = options.discreteGPU = options.gpuMemoryBoost = false;
        options.lowerOthers = true;
        hub.startFullBoost(options, AIWorkload::cpu);
        serveUntil([&] { return hub.aiActive(); });
        // The tree grows inside the held group for a while.
        QThread::msleep(300);
        const int atUndo = tree.members();

        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        hub.turnFullBoostOff();
        const double windowBlocked = msSince(start);
        windowCpu += threadCpuMs() - cpuStart;
        if (const Turn turn = serveUntil([&] { return !hub.aiActive(); }); turn.wall > longestTurn.wall)
            longestTurn = turn;
        const double undo = msSince(start);
        state.SetIterationTime(windowBlocked / 1000);

        left += atLowWeight(tree.pid());
        blocked += windowBlocked;
        worstBlocked = std::max(worstBlocked, windowBlocked);
        total += undo;
        members += atUndo;
    }
    const double n = double(state.iterations());
    state.counters["window_blocked_ms"] = blocked / n;
    state.counters["window_blocked_worst_ms"] = worstBlocked;
    // The longest the window's thread was busy at once while the undo ran on (its answer included).
    state.counters["window_longest_turn_ms"] = longestTurn.wall;
    state.counters["window_longest_turn_cpu_ms"] = longestTurn.cpu;
    // Of the blocked time, what the window's thread itself computed; the rest it waited.
    state.counters["window_cpu_ms"] = windowCpu / n;
    state.counters["undo_ms"] = total / n;
    state.counters["members_at_undo"] = members / n;
    state.counters["left_at_low_weight"] = left / n;
}
BENCHMARK(BM_BoostUndoForkingTreeWindowBlocked)->Arg(1)->Arg(7)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
