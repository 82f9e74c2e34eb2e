#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxSensorSource.h"
#include "platform/linux/LinuxSystemSource.h"
#include "sampling/GPUInfo.h"
#include "sampling/SystemMonitor.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

using namespace tavimo;

// The tick's sampling steps after the process sample: the system snapshot (with
// its thermal read), the per-process GPU use and the GPU list.

// --- this machine: no hwmon chips, no DRM cards ---

static void BM_SystemSnapshotLive(benchmark::State& state) {
    SystemMonitor monitor;
    monitor.snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.snapshot());
}
BENCHMARK(BM_SystemSnapshotLive)->Unit(benchmark::kMicrosecond);

static void BM_ThermalReadLive(benchmark::State& state) {
    ThermalSensors sensors;
    for (auto _ : state) benchmark::DoNotOptimize(sensors.read(false));
}
BENCHMARK(BM_ThermalReadLive)->Unit(benchmark::kMicrosecond);

static void BM_GPUClientsLive(benchmark::State& state) {
    SystemMonitor monitor;
    for (auto _ : state) benchmark::DoNotOptimize(monitor.gpuClients());
}
BENCHMARK(BM_GPUClientsLive)->Unit(benchmark::kMicrosecond);

static void BM_GPUListLive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(GPUInfo::probeAll());
}
BENCHMARK(BM_GPUListLive)->Unit(benchmark::kMicrosecond);

// --- a fixture machine: 3000 processes with 20 descriptors each, every 50th
// holding a render node, one GPU card, four hwmon sensors and a fan ---

namespace {

constexpr int kProcesses = 3000;
constexpr int kDescriptors = 20;

struct FixtureMachine {
    test::TempDir dir;
    test::FakeClock clock;

    FixtureMachine() {
        dir.write("proc/stat", "cpu  4705 150 1120 16250 520 0 35 0 0 0\n");
        dir.write("proc/meminfo",
                  "MemTotal: 16303412 kB\nSwapTotal: 2097148 kB\nSwapFree: 1048574 kB\nAnonPages: 4000000 kB\n"
                  "Shmem: 500000 kB\nKernelStack: 20000 kB\nPageTables: 60000 kB\nSUnreclaim: 120000 kB\n");
        dir.write("proc/pressure/memory", "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
                                          "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
        dir.write("proc/diskstats", " 259 0 nvme0n1 1000 0 2000 300 500 0 4000 200 0 400 500 0 0 0 0\n"
                                    " 259 1 nvme0n1p1 900 0 1800 280 480 0 3900 190 0 380 470 0 0 0 0\n");
        dir.write("sys/block/nvme0n1/device/model", "SSD\n");
        dir.write("sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
        dir.write("sys/class/drm/card0/device/product_name", "Radeon RX 6800\n");
        dir.write("sys/class/drm/card0/device/mem_info_vram_used", "1073741824\n");
        dir.write("sys/class/drm/card0/device/mem_info_vram_total", "17163091968\n");
        dir.write("sys/class/drm/card0/device/gpu_busy_percent", "37\n");
        for (const char* chip : {"hwmon0", "hwmon1"}) {
            const QString base = QStringLiteral("sys/class/hwmon/") + chip + '/';
            dir.write(base + "name", chip == QLatin1String("hwmon0") ? "k10temp\n" : "amdgpu\n");
            dir.write(base + "temp1_input", "54000\n");
            dir.write(base + "temp1_crit", "100000\n");
            dir.write(base + "temp2_input", "51000\n");
            dir.write(base + "fan1_input", "1200\n");
        }
        for (int pid = 1; pid <= kProcesses; ++pid) {
            const QString base = QStringLiteral("proc/%1/").arg(pid);
            dir.write(base + "comm", "proc\n");
            QDir().mkpath(dir.file(base + "fd"));
            for (int fd = 0; fd < kDescriptors; ++fd) {
                const bool drm = fd == 7 && pid % 50 == 0;
                const QString target = drm ? QStringLiteral("/dev/dri/renderD128")
                                           : fd < 3 ? QStringLiteral("/dev/pts/0")
                                                    : QStringLiteral("socket:[%1]").arg(pid * 100 + fd);
                QFile::link(target, dir.file(base + "fd/" + QString::number(fd)));
                if (drm)
                    dir.write(base + "fdinfo/" + QString::number(fd),
                              "drm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\ndrm-client-id:\t" + QByteArray::number(pid)
                                  + "\ndrm-engine-gfx:\t123456 ns\ndrm-engine-compute:\t0 ns\n");
            }
        }
    }
    QString proc() const { return dir.file("proc"); }
    QString sys() const { return dir.file("sys"); }
};

FixtureMachine& fixture() {
    static FixtureMachine machine;
    return machine;
}

} // namespace

static void BM_SystemSnapshotFixture(benchmark::State& state) {
    FixtureMachine& m = fixture();
    LinuxSystemSource source(m.proc(), m.sys(), m.dir.path());
    LinuxGPURegistry registry(m.sys(), m.proc(), m.clock);
    LinuxSensorSource sensors(m.sys());
    SystemMonitor monitor(source, registry, sensors, m.clock, false);
    monitor.snapshot();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.snapshot());
}
BENCHMARK(BM_SystemSnapshotFixture)->Unit(benchmark::kMicrosecond);

static void BM_ThermalReadFixture(benchmark::State& state) {
    LinuxSensorSource source(fixture().sys());
    ThermalSensors sensors(source);
    for (auto _ : state) benchmark::DoNotOptimize(sensors.read(false));
}
BENCHMARK(BM_ThermalReadFixture)->Unit(benchmark::kMicrosecond);

static void BM_GPUListFixture(benchmark::State& state) {
    LinuxGPURegistry registry(fixture().sys(), fixture().proc(), fixture().clock);
    for (auto _ : state) benchmark::DoNotOptimize(GPUInfo::probeAll(registry));
}
BENCHMARK(BM_GPUListFixture)->Unit(benchmark::kMicrosecond);

// A tick between descriptor walks: only the known DRM descriptors' fdinfo is read.
static void BM_GPUClientsFixtureCached(benchmark::State& state) {
    FixtureMachine& m = fixture();
    LinuxGPURegistry registry(m.sys(), m.proc(), m.clock, {}, [](std::function<void()> work) { work(); });
    SystemMonitor monitor(SystemSource::system(), registry, SensorSource::system(), m.clock, false);
    monitor.gpuClients();
    for (auto _ : state) benchmark::DoNotOptimize(monitor.gpuClients());
    state.counters["clients"] = double(monitor.gpuClients().size());
}
BENCHMARK(BM_GPUClientsFixtureCached)->Unit(benchmark::kMicrosecond);

// The walk over every descriptor of every process that finds the DRM holders; it
// runs on the background pool, at most every 5 s.
static void BM_DRMHolderWalkFixture(benchmark::State& state) {
    const QString proc = fixture().proc();
    for (auto _ : state) benchmark::DoNotOptimize(LinuxGPURegistry::findHolders(proc));
}
BENCHMARK(BM_DRMHolderWalkFixture)->Unit(benchmark::kMillisecond);

// The same walk over this machine's real process table.
static void BM_DRMHolderWalkLive(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LinuxGPURegistry::findHolders(QStringLiteral("/proc")));
}
BENCHMARK(BM_DRMHolderWalkLive)->Unit(benchmark::kMicrosecond);
