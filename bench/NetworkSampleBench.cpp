#include "platform/CommandRunner.h"
#include "platform/ProcessSource.h"
#include "platform/linux/InetDiagSocketTable.h"
#include "platform/linux/LinuxTrafficSource.h"
#include "platform/macos/Lsof.h"
#include "platform/macos/Nettop.h"
#include "support/FakeClock.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using namespace tavimo;

namespace {

// Connected loopback pairs held by this process, each having moved a few bytes both ways.
class LoopbackSockets {
public:
    explicit LoopbackSockets(int pairs) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);

        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 64);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        char buffer[512] = {};
        for (int i = 0; i < pairs; ++i) {
            const int client = socket(AF_INET, SOCK_STREAM, 0);
            if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
            const int server = accept(listener_, nullptr, nullptr);
            if (server < 0) break;
            if (write(client, buffer, sizeof buffer) < 0 || read(server, buffer, sizeof buffer) < 0 ||
                write(server, buffer, 100) < 0 || read(client, buffer, 100) < 0)
                break;
            fds_.push_back(client);
            fds_.push_back(server);
        }
    }
    ~LoopbackSockets() {
        for (const int fd : fds_) close(fd);
        close(listener_);
    }
    int count() const { return int(fds_.size()); }

private:
    int listener_ = -1;
    std::vector<int> fds_;
};

const LoopbackSockets& sockets() {
    static LoopbackSockets held(1000);
    return held;
}

} // namespace

// One sample as the monitor takes it while the inspector is open: the socket table read
// once, the per-process bytes, the connections and the flows. The clock stands still,
// so after the first reading no rescan of the open files falls into the timing.
static void BM_NetworkSampleLive(benchmark::State& state) {
    state.counters["sockets"] = sockets().count();
    InetDiagSocketTable table;
    test::FakeClock clock;
    LinuxTrafficSource source(table, ProcessSource::system(), clock, QStringLiteral("/proc"), geteuid());
    const TrafficSource::Tables all{.appBytes = true, .connections = true, .flows = true};
    source.read(all);
    for (auto _ : state) benchmark::DoNotOptimize(source.read(all));
}
BENCHMARK(BM_NetworkSampleLive)->Unit(benchmark::kMillisecond);

// The rescan that ties socket inodes to processes: every process's open files.
static void BM_SocketOwnersRescan(benchmark::State& state) {
    state.counters["sockets"] = sockets().count();
    for (auto _ : state)
        benchmark::DoNotOptimize(LinuxTrafficSource::socketOwners(QStringLiteral("/proc"), ProcessSource::system().allPIDs()));
}
BENCHMARK(BM_SocketOwnersRescan)->Unit(benchmark::kMillisecond);

// The yardstick over the same sockets: ss with TCP info and the owning processes.
static void BM_SsTcpInfoProcesses(benchmark::State& state) {
    state.counters["sockets"] = sockets().count();
    qsizetype lines = 0;
    for (auto _ : state) {
        const ProcessResult r = CommandRunner::system().runProcess(QStringLiteral("/usr/bin/ss"), {QStringLiteral("-tinpH")});
        lines = r.output.count(u'\n');
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_SsTcpInfoProcesses)->Unit(benchmark::kMillisecond);

// The macOS parsers over texts in the tools' formats for as many sockets: 200 processes,
// 2000 flows and 2000 connections.
static void BM_MacToolTextsParse(benchmark::State& state) {
    QString processes;
    QString flows;
    QString files;
    for (int p = 1; p <= 200; ++p) {
        processes += QStringLiteral("com.example.app%1.%2,%3,%4,\n").arg(p).arg(1000 + p).arg(p * 7919).arg(p * 104729);
        flows += QStringLiteral("com.example.app%1.%2,0,0,\n").arg(p).arg(1000 + p);
        files += QStringLiteral("p%1\n").arg(1000 + p);
        for (int f = 0; f < 10; ++f) {
            const QString peer = QStringLiteral("203.0.%1.%2").arg(p % 250).arg(f + 1);
            flows += QStringLiteral("tcp4 192.0.2.2:%1<->%2:443,%3,%4,\n").arg(40000 + f).arg(peer).arg(f * 1500).arg(f * 300);
            files += QStringLiteral("f%1\nPTCP\nn192.0.2.2:%2->%3:443\nTST=ESTABLISHED\nTQR=0\nTQS=0\n").arg(f + 10).arg(40000 + f).arg(peer);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(nettop::appBytes(processes));
        benchmark::DoNotOptimize(nettop::flows(flows));
        benchmark::DoNotOptimize(lsof::connections(files));
    }
}
BENCHMARK(BM_MacToolTextsParse)->Unit(benchmark::kMillisecond);
