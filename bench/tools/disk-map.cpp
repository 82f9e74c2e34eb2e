// The disk map's scan of one tree, as the Disk tab scans the startup disk of a
// machine without a spinning disk: the scanner's own walk on all cores, hard links
// once, the 40 largest children per folder. The tree stands in for "/" (no other mount inside it), so
// scripts/bench-diskmap.sh can time whole runs beside gdu. Prints the total bytes
// and the files and packages counted.
#include "disk/DiskMapScanner.h"
#include "platform/Defaults.h"
#include "platform/FolderReader.h"
#include "platform/VolumeSource.h"
#include "support/RootedFolderReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace tavimo;

// A machine with nothing mounted inside the tree.
class NoVolumes final : public VolumeSource {
public:
    QList<Volume> volumes() const override { return {}; }
    QList<Mount> mounts() const override { return {}; }
    std::optional<QString> wholeDiskName(const QString&) const override { return std::nullopt; }
    std::optional<Capacity> capacity(const QString&) const override { return std::nullopt; }
    bool keepsPurgeableSpace() const override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TREE\n", argv[0]);
        return 2;
    }
    QTemporaryDir scratch;
    Defaults defaults(scratch.filePath(QStringLiteral("defaults.ini")));
    const test::RootedFolderReader reader(QString::fromLocal8Bit(argv[1]));
    const NoVolumes volumes;

    DiskMapScanner::Services services;
    services.volumes = &volumes;
    services.folders = &reader;
    services.defaults = &defaults;
    // The work runs where it is handed over, so the scan ends before startScan returns.
    services.queues.background = [](std::function<void()> work) { work(); };
    services.queues.main = [](QObject*, std::function<void()> work) { work(); };
    // Only the scan is timed, not the advice on its tree.
    services.advise = [](const MapNode::Ptr&, const ScanTarget&, bool, const DiskAdvisor::Context&) {
        return DiskMapScanner::Advice{};
    };
    DiskMapScanner scanner(services);
    scanner.startScan();
    if (!scanner.root()) return 1;
    std::printf("%lld %lld\n", static_cast<long long>(scanner.root()->size),
                static_cast<long long>(scanner.scannedFiles()));
    return 0;
}
