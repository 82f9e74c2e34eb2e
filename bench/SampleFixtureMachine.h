/*
 * Writes a fixed tree of small files and symbolic links that code reading /proc and /sys can be
 * pointed at. The constructor lays out everything, after which proc() and sys() give the two roots
 * to hand to a reader. Nothing here rewrites a file later, so a counter read twice shows no
 * change. Users of fixtureMachine() share one instance and its clock, so time advanced by one
 * benchmark stays advanced for the next.
 */
#pragma once

#include "support/FakeClock.h"
#include "support/TempDir.h"

namespace tavimo::bench {

// A fixture machine as /proc and /sys trees: 3000 processes (stat, comm and
// executable link) with 20 descriptors each, every 50th holding a render node, one GPU card, four hwmon temperatures
// and two fans, memory, pressure and one disk.
inline constexpr int kProcesses = 3000;
// Keep this above 7, or no process gets the render node, and at most 100, or socket numbers repeat
// across processes.
inline constexpr int kDescriptors = 20;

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
        // The slot name here must equal drm-pdev in the fdinfo files below, which ties the clients
        // to this card.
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
            // User time is pid % 97, so it varies from 0 to 96 ticks: pid 100 gets 3. System time
            // is 5 for all.
            dir.write(base + "stat", QStringLiteral("%1 (proc) S 1 %1 %1 0 -1 4194560 100 0 0 0 %2 5 0 0 20 0 1 0 1000 "
                                                    "1000000 250\n").arg(pid).arg(pid % 97).toUtf8());
            QFile::link(QStringLiteral("/usr/bin/proc%1").arg(pid), dir.file(base + "exe"));
            // QFile::link makes no parent folders, so fd has to exist before the loop.
            QDir().mkpath(dir.file(base + "fd"));
            for (int fd = 0; fd < kDescriptors; ++fd) {
                const bool drm = fd == 7 && pid % 50 == 0;
                // The link targets need not exist, as a link can be read without following it.
                // Socket numbers are pid * 100 + fd: pid 12, descriptor 5 gives 1205.
                const QString target = drm ? QStringLiteral("/dev/dri/renderD128")
                                           : fd < 3 ? QStringLiteral("/dev/pts/0")
                                                    : QStringLiteral("socket:[%1]").arg(pid * 100 + fd);
                QFile::link(target, dir.file(base + "fd/" + QString::number(fd)));
                // Only the render node gets an fdinfo entry. The pid serves as client id, so no
                // two processes share one.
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

// Built once per run: writing the 60,000 descriptor links takes a while.
inline FixtureMachine& fixtureMachine() {
    static FixtureMachine machine;
    return machine;
}

} // namespace tavimo::bench
