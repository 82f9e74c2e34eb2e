/*
 * Checks how GPU cards and the processes that use them are read from the sys and proc trees on
 * Linux. Most tests write small trees into a temporary folder, hand their paths to
 * LinuxGPURegistry with a fake clock, and compare what cards() and clients() give. A client is
 * tied to its card by the PCI slot in its fdinfo, so holdDrm() shows a client only together with
 * the cards of writeCards(). clients() remembers holders and whose turn is next between calls, so
 * the steps of a test and its clock must keep their order. The last tests call the parsers
 * directly.
 */
#include "platform/linux/DrmDevices.h"
#include "platform/linux/LinuxGPURegistry.h"
#include "platform/linux/LinuxProcessTable.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <QMap>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tavimo;
using test::TempDir;

namespace {

// A vendor starts its line, a device follows one tab and a subsystem two. The card named below as
// Navi 21 shows that the subsystem line under it is not taken for the name.
const QByteArray kPciIds =
    "# comment\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
    "\t\t1002 0e3a  Radeon RX 6900 XT\n"
    "10de  NVIDIA Corporation\n"
    "\t2204  GA102 [GeForce RTX 3090]\n"
    "8086  Intel Corporation\n"
    "\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]\n";

// A discrete AMD card with its memory and load, an Intel one with neither, and a
// plain framebuffer that is no GPU.
void writeCards(const TempDir& dir) {
    dir.write("sys/class/drm/card1/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
    dir.write("sys/class/drm/card1/device/vendor", "0x1002\n");
    dir.write("sys/class/drm/card1/device/device", "0x73bf\n");
    dir.write("sys/class/drm/card1/device/mem_info_vram_used", "1073741824\n");
    dir.write("sys/class/drm/card1/device/mem_info_vram_total", "17163091968\n");
    dir.write("sys/class/drm/card1/device/gpu_busy_percent", "37\n");
    // A connector's folder also starts with "card1" but must not be listed as a card.
    dir.write("sys/class/drm/card1-DP-1/status", "connected\n");
    dir.write("sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_SLOT_NAME=0000:00:02.0\n");
    dir.write("sys/class/drm/card0/device/vendor", "0x8086\n");
    dir.write("sys/class/drm/card0/device/device", "0x9a49\n");
    dir.write("sys/class/drm/card2/device/uevent", "DRIVER=simpledrm\n");
    dir.write("sys/class/drm/renderD128/dev", "226:128\n");
    dir.write("pci.ids", kPciIds);
}

// A process holds a device through a pair of entries with the same number: the link fd/N names the
// device and fdinfo/N holds its usage. A second call for the same pid adds a descriptor and writes
// comm again.
void holdDrm(const TempDir& dir, int pid, const QByteArray& comm, int fd, const QByteArray& fdinfo,
             const QString& device = "/dev/dri/renderD128") {
    const QString base = QStringLiteral("proc/%1/").arg(pid);
    dir.write(base + "comm", comm + "\n");
    dir.write(base + "fdinfo/" + QString::number(fd), fdinfo);
    // The folder must be there before the link is made, as QFile::link creates none. The device
    // itself need not exist for that.
    QDir().mkpath(dir.file(base + "fd"));
    QFile::link(device, dir.file(base + "fd/" + QString::number(fd)));
}

// The client's time is the sum of the gfx and compute lines. The memory and capacity lines also
// start with "drm-" and are there to be left out of it.
QByteArray fdinfo(const char* pdev, int clientID, quint64 gfx, quint64 compute) {
    return QByteArray("pos:\t0\nflags:\t02100002\nmnt_id:\t26\ndrm-driver:\tamdgpu\n") + "drm-pdev:\t" + pdev
        + "\ndrm-client-id:\t" + QByteArray::number(clientID) + "\ndrm-memory-vram:\t4096 KiB\ndrm-engine-gfx:\t"
        + QByteArray::number(gfx) + " ns\ndrm-engine-compute:\t" + QByteArray::number(compute)
        + " ns\ndrm-engine-capacity-gfx:\t2\n";
}

} // namespace

TEST(LinuxGPURegistryTest, Cards) {
    TempDir dir;
    writeCards(dir);
    test::FakeClock clock;
    const LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {dir.file("pci.ids")});
    const auto list = reg.cards();
    ASSERT_TRUE(list.has_value());
    // Ordered by card number, although card1 is written first. The Intel card reports neither
    // memory nor load, which must read as none and not as 0.
    const std::vector<GPUCard> expected{
        {0, "Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", std::nullopt, std::nullopt, std::nullopt},
        {1, "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]", 1073741824ull,
         17163091968ull, 37},
    };
    EXPECT_EQ(*list, expected) << "the plain framebuffer and connectors are no cards";
}

TEST(LinuxGPURegistryTest, MemoryIsOwnOnlyWithItsSize) {
    struct Case {
        const char* what;
        const char* used;
        const char* total;
        std::optional<std::uint64_t> usedBytes, totalBytes;
    };
    // A size stands on its own, but a use counts only beside a size that is at least as large. So
    // 4096 used of 2048 drops both values, while 2048 of 2048 is kept.
    const Case cases[] = {
        {"size without use", nullptr, "34359738368\n", std::nullopt, 34359738368ull},
        {"use without size", "1024\n", nullptr, std::nullopt, std::nullopt},
        {"use above the size", "4096\n", "2048\n", std::nullopt, std::nullopt},
        {"all in use", "2048\n", "2048\n", 2048, 2048},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // This card has no PCI slot, vendor or device number; its name comes from product_name, so
        // the list of PCI names may be a missing file.
        dir.write("sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\n");
        dir.write("sys/class/drm/card0/device/product_name", "Radeon Pro W6800\n");
        if (c.used) dir.write("sys/class/drm/card0/device/mem_info_vram_used", c.used);
        if (c.total) dir.write("sys/class/drm/card0/device/mem_info_vram_total", c.total);
        test::FakeClock clock;
        const auto list = LinuxGPURegistry(dir.file("sys"), dir.file("proc"), clock, {dir.file("none.ids")}).cards();
        ASSERT_EQ(list->size(), 1u) << c.what;
        EXPECT_EQ(list->at(0).name, "Radeon Pro W6800") << c.what;
        EXPECT_EQ(list->at(0).usedBytes, c.usedBytes) << c.what;
        EXPECT_EQ(list->at(0).totalBytes, c.totalBytes) << c.what;
    }
}

TEST(LinuxGPURegistryTest, NoDrmFolder) {
    TempDir dir;
    test::FakeClock clock;
    LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {dir.file("pci.ids")});
    // Without the drm folder the answer is none, unlike the empty list that NoCardsMeansNoClients
    // gets when the folder is there but holds no card.
    EXPECT_EQ(reg.cards(), std::nullopt);
    EXPECT_EQ(reg.clients(), std::nullopt);
}

TEST(LinuxGPURegistryTest, ClientsFromFdinfo) {
    TempDir dir;
    writeCards(dir);
    holdDrm(dir, 100, "llama-server", 5, fdinfo("0000:03:00.0", 7, 1000, 500));
    // Counted twice, client 7 would come to 3000 ns instead of 1000 + 500 = 1500.
    holdDrm(dir, 100, "llama-server", 6, fdinfo("0000:03:00.0", 7, 1000, 500));  // same client, dup'ed
    holdDrm(dir, 100, "llama-server", 9, fdinfo("0000:00:02.0", 3, 40, 0));
    // A client that has used no engine time is still listed, with 0.
    holdDrm(dir, 200, "Xorg", 12, fdinfo("0000:00:02.0", 1, 0, 0), "/dev/dri/card0");
    holdDrm(dir, 300, "no-drm", 3, "pos:\t0\nflags:\t0\n");
    dir.write("proc/400/comm", "shell\n");
    QDir().mkpath(dir.file("proc/400/fd"));
    QFile::link("/dev/pts/0", dir.file("proc/400/fd/0"));

    test::FakeClock clock;
    LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {dir.file("pci.ids")});
    const auto clients = reg.clients();
    ASSERT_TRUE(clients.has_value());
    ASSERT_EQ(clients->size(), 3u) << "one client per DRM client id; files without one are no clients";
    // Equal keys would overwrite each other here, so the count of 3 above is what rules out
    // doubled clients.
    QMap<QString, quint64> byProcessAndCard;
    for (const GPUClient& c : *clients)
        byProcessAndCard.insert(QStringLiteral("%1 %2 @%3").arg(c.pid).arg(c.name).arg(c.cardID), c.engineNanos);
    EXPECT_EQ(byProcessAndCard, (QMap<QString, quint64>{{"100 llama-server @1", 1500},
                                                       {"100 llama-server @0", 40},
                                                       {"200 Xorg @0", 0}}));
    EXPECT_LE(clients->front().cardID, clients->back().cardID) << "card by card";
}

TEST(LinuxGPURegistryTest, KnownHoldersAreReadEveryTickAndNewOnesFoundWithinTheRound) {
    TempDir dir;
    writeCards(dir);
    // Ten processes; the first call looks at all of them, later calls at a share.
    for (int pid = 1; pid <= 10; ++pid) {
        dir.write(QStringLiteral("proc/%1/comm").arg(pid), "proc\n");
        QDir().mkpath(dir.file(QStringLiteral("proc/%1/fd").arg(pid)));
        QFile::link("/dev/pts/0", dir.file(QStringLiteral("proc/%1/fd/0").arg(pid)));
    }
    // Replaces the comm "proc" written in the loop, so that process 3 is the one holder among the
    // ten.
    holdDrm(dir, 3, "app", 5, fdinfo("0000:03:00.0", 7, 1000, 0));
    test::FakeClock clock;
    LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {dir.file("pci.ids")});
    ASSERT_EQ(reg.clients()->size(), 1u);

    // Process 9 opens the GPU after the first round; the holder's use changes.
    holdDrm(dir, 9, "late", 4, fdinfo("0000:03:00.0", 8, 10, 0));
    // Only the usage changes, from 1000 to 2500, so an answer still at 1000 would mean that the
    // holder was not read again.
    dir.write("proc/3/fdinfo/5", fdinfo("0000:03:00.0", 7, 2500, 0));
    // The counts fit a round of five one-second ticks that takes two of the ten processes at a
    // time: 1 and 2, then 3 and 4, and so on. That leaves process 9 to the fifth tick, after this
    // loop.
    for (int second = 1; second <= 4; ++second) {
        clock.advance(1);
        const auto between = reg.clients();
        ASSERT_EQ(between->size(), 1u) << "process 9 waits for its turn; second " << second;
        EXPECT_EQ(between->at(0).engineNanos, 2500u) << "the known holder is read on every tick";
    }
    clock.advance(1);
    EXPECT_EQ(reg.clients()->size(), 2u) << "found within one round of " << LinuxGPURegistry::kRescanNanos << " ns";

    // A holder that closed its descriptors is forgotten at its next turn.
    QFile::remove(dir.file("proc/3/fd/5"));
    // Five seconds at once make a whole round, so every process has its turn in the next call. The
    // file fdinfo/5 is still there; the missing link alone ends the hold.
    clock.advance(5);
    const auto after = reg.clients();
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ(after->at(0).name, "late");
}

TEST(LinuxGPURegistryTest, AProcessIsWalkedAgainOnlyOnceItHasRun) {
    TempDir dir;
    writeCards(dir);
    // The start time is the 22nd field of the stat line. Together with the pid it tells a process
    // from a later one that gets the same number.
    const auto writeProcess = [&](int pid, int startTime) {
        dir.write(QStringLiteral("proc/%1/stat").arg(pid),
                  QByteArray::number(pid) + " (proc) S 1 1 1 0 -1 4194304 0 0 0 0 1 1 0 0 20 0 1 0 "
                      + QByteArray::number(startTime) + " 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
    };
    for (int pid = 1; pid <= 10; ++pid) {
        writeProcess(pid, 100);
        dir.write(QStringLiteral("proc/%1/comm").arg(pid), "proc\n");
        QDir().mkpath(dir.file(QStringLiteral("proc/%1/fd").arg(pid)));
        QFile::link("/dev/pts/0", dir.file(QStringLiteral("proc/%1/fd/0").arg(pid)));
    }
    holdDrm(dir, 3, "app", 5, fdinfo("0000:03:00.0", 7, 1000, 0));
    QMap<int, std::uint64_t> cpu;  // pid 7's time cannot be read
    for (int pid = 1; pid <= 10; ++pid)
        if (pid != 7) cpu[pid] = 1000;
    LinuxProcessTable table(dir.file("proc"));
    std::vector<ProcessTable::Entry> entries;
    test::FakeClock clock;
    // The callback reads `cpu` by reference, so a test makes a process run just by changing its
    // number in the map. Pid 7 is missing there and gives none.
    LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {dir.file("pci.ids")}, &table,
                         [&](std::int32_t pid) {
                             return cpu.contains(pid) ? std::optional<std::uint64_t>(cpu[pid]) : std::nullopt;
                         });
    // The table is read after the clock moves and before clients(), so that the registry goes by
    // the processes and start times of this tick.
    const auto tick = [&] {
        clock.advance(1);
        table.read(entries);
        return reg.clients()->size();
    };
    ASSERT_EQ(tick(), 1u);

    // Only a process that ran can have opened a device; the fixture lets one
    // appear without running to show that it is passed over.
    holdDrm(dir, 9, "still", 4, fdinfo("0000:03:00.0", 8, 10, 0));
    // Ten ticks are two rounds, so process 9 has had its turn and was passed over because its CPU
    // time stayed at 1000.
    for (int second = 1; second <= 10; ++second) ASSERT_EQ(tick(), 1u) << "second " << second;
    // The smallest step, from 1000 to 1001, is enough to have the process walked again.
    cpu[9] = 1001;
    std::size_t seen = 0;
    for (int second = 1; second <= 5 && seen < 2; ++second) seen = tick();
    EXPECT_EQ(seen, 2u) << "found within one round once it ran";

    // Whose time cannot be read is walked at every turn.
    holdDrm(dir, 7, "unread", 4, fdinfo("0000:03:00.0", 9, 10, 0));
    // `seen` goes on from 2, and the loop ends as soon as the third client appears or one round is
    // over.
    for (int second = 1; second <= 5 && seen < 3; ++second) seen = tick();
    EXPECT_EQ(seen, 3u);

    // A new process under an old id is walked, even at the old one's CPU time.
    writeProcess(5, 200);
    // The start time went from 100 to 200 while the CPU time stayed at 1000, so only the start
    // time can give the new process away.
    holdDrm(dir, 5, "reused", 4, fdinfo("0000:03:00.0", 10, 10, 0));
    for (int second = 1; second <= 5 && seen < 4; ++second) seen = tick();
    EXPECT_EQ(seen, 4u);
}

TEST(LinuxGPURegistryTest, NoCardsMeansNoClients) {
    TempDir dir;
    // Makes the drm folder exist without a card in it. The process below does hold a device, but
    // its slot belongs to no listed card.
    dir.write("sys/class/drm/version", "drm 1.1.0\n");
    holdDrm(dir, 100, "app", 5, fdinfo("0000:03:00.0", 7, 1000, 0));
    test::FakeClock clock;
    LinuxGPURegistry reg(dir.file("sys"), dir.file("proc"), clock, {});
    const auto clients = reg.clients();
    ASSERT_TRUE(clients.has_value());
    EXPECT_TRUE(clients->empty());
}

TEST(LinuxGPURegistryTest, DrmDescriptorsOfARealProcess) {
    // This process holds no DRM device; a descriptor of another kind is not one.
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(procFd, 0);
    EXPECT_TRUE(LinuxGPURegistry::drmDescriptors(procFd, ::getpid()).empty());
    // The id lies far above the highest one Linux gives out, so its folder cannot exist; the
    // answer is empty, not an error.
    EXPECT_TRUE(LinuxGPURegistry::drmDescriptors(procFd, 0x7ffffff0).empty()) << "no such process";
    ::close(procFd);
}

TEST(DrmDevicesTest, ParseFdinfo) {
    const auto usage = drm::parseFdinfo(fdinfo("0000:03:00.0", 42, 123, 7));
    ASSERT_TRUE(usage.has_value());
    EXPECT_EQ(usage->pciSlot, "0000:03:00.0");
    EXPECT_EQ(usage->clientID, 42u);
    // 123 + 7 = 130; with the capacity line's 2 added it would be 132.
    EXPECT_EQ(usage->engineNanos, 130u) << "capacity lines are no time";
    EXPECT_FALSE(drm::parseFdinfo("pos:\t0\ndrm-engine-gfx:\t5 ns\n").has_value()) << "no client id";
}

TEST(DrmDevicesTest, PciNames) {
    TempDir dir;
    dir.write("pci.ids", kPciIds);
    EXPECT_EQ(drm::pciName(dir.file("pci.ids"), 0x10de, 0x2204), "NVIDIA Corporation GA102 [GeForce RTX 3090]");
    // 73bf is in the list, but under vendor 1002. The search for a device must end where the next
    // vendor's lines begin.
    EXPECT_EQ(drm::pciName(dir.file("pci.ids"), 0x10de, 0x73bf), std::nullopt) << "the device of another vendor";
    EXPECT_EQ(drm::pciName(dir.file("pci.ids"), 0x1234, 0x0001), std::nullopt);
    EXPECT_EQ(drm::pciName(dir.file("missing.ids"), 0x10de, 0x2204), std::nullopt);
}
