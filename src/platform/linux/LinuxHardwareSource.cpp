/*
 * Answers questions about the machine from files under the proc and sys roots given at
 * construction. The object keeps no results between calls, and when nothing can be read the answer
 * is false, 0 or empty. The processor questions share parseCPUInfo, which splits cpuinfo into
 * entries, and two of them pass those to coreCount, which reduces them to distinct cores.
 */
#include "platform/linux/LinuxHardwareSource.h"

#include "platform/linux/DrmDevices.h"
#include "platform/linux/LinuxFiles.h"

#include <QSet>

#include <unistd.h>

namespace tavimo {

namespace {

// One processor entry of /proc/cpuinfo.
struct CPUEntry {
    int processor = -1;
    QByteArray physicalID;
    QByteArray coreID;
    QByteArray modelName;
    QByteArray vendorID;
};

// Groups the "key : value" lines into entries. An entry starts at "processor" and ends at a blank
// line, the next "processor" or the end of the text; keys met outside an entry are discarded.
std::vector<CPUEntry> parseCPUInfo(const QByteArray& text) {
    std::vector<CPUEntry> entries;
    CPUEntry current;
    bool open = false;
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0) {
            if (open && line.trimmed().isEmpty()) { entries.push_back(current); current = {}; open = false; }
            continue;
        }
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "processor") { if (open) entries.push_back(current); current = {}; current.processor = value.toInt(); open = true; }
        else if (key == "physical id") current.physicalID = value;
        else if (key == "core id") current.coreID = value;
        else if (key == "model name") current.modelName = value;
        else if (key == "vendor_id") current.vendorID = value;
    }
    if (open) entries.push_back(current);
    return entries;
}

// Distinct cores among the entries (one per core, whatever its threads); without
// core ids every processor counts as a core.
int coreCount(const std::vector<CPUEntry>& entries, const QSet<int>* only = nullptr) {
    QSet<QByteArray> cores;
    int withoutID = 0;
    for (const CPUEntry& e : entries) {
        if (only && !only->contains(e.processor)) continue;
        // Core ids can repeat between packages, so the key joins both ids: core 0 in two packages
        // gives "0:0" and "1:0", two cores, while two threads of one core give "0:0" twice and
        // count once.
        if (e.coreID.isEmpty()) ++withoutID;
        else cores.insert(e.physicalID + ':' + e.coreID);
    }
    return int(cores.size()) + withoutID;
}

} // namespace

LinuxHardwareSource::LinuxHardwareSource(QString procRoot, QString sysRoot)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)) {}

bool LinuxHardwareSource::isAppleSilicon() const {
    // Being arm64 says nothing about the maker; an Apple machine's device tree
    // names Apple in its compatible list ("apple,j293", "apple,t8103" …).
    const auto compatible = linuxfs::readSmallFile(sys_ + QStringLiteral("/firmware/devicetree/base/compatible"));
    if (!compatible) return false;
    // Zero bytes separate the names, and the prefix is tested at the start of each one, not
    // anywhere in the text.
    for (const QByteArray& entry : compatible->split('\0'))
        if (entry.startsWith("apple,")) return true;
    return false;
}

bool LinuxHardwareSource::isIntelProcessor() const {
    // The maker's name the processor reports; a brand text may say anything.
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/cpuinfo"));
    if (!text) return false;
    // The first entry that names a maker decides; later ones are not compared.
    for (const CPUEntry& e : parseCPUInfo(*text))
        if (!e.vendorID.isEmpty()) return e.vendorID == "GenuineIntel";
    return false;
}

int LinuxHardwareSource::physicalCores() const {
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/cpuinfo"));
    return text ? coreCount(parseCPUInfo(*text)) : 0;
}

int LinuxHardwareSource::performanceCores() const {
    // Hybrid Intel processors list their performance cores' CPUs here.
    const auto list = linuxfs::readSmallFile(sys_ + QStringLiteral("/devices/cpu_core/cpus"));
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/cpuinfo"));
    // A machine without that list gets 0 here, not its full core count.
    if (!list || !text) return 0;
    const QList<int> cpus = linuxfs::parseCPUList(*list, linuxfs::possibleCPUCount(sys_));
    // The list numbers threads, so it filters the cpuinfo entries before cores are counted: "0-3"
    // over two cores of two threads each gives 2.
    const QSet<int> performance(cpus.begin(), cpus.end());
    return coreCount(parseCPUInfo(*text), &performance);
}

std::uint64_t LinuxHardwareSource::physicalMemoryBytes() const {
    return linuxfs::installedMemoryBytes(proc_, sys_);
}

QString LinuxHardwareSource::cpuBrand() const {
    const auto text = linuxfs::readSmallFile(proc_ + QStringLiteral("/cpuinfo"));
    if (!text) return {};
    for (const CPUEntry& e : parseCPUInfo(*text))
        if (!e.modelName.isEmpty()) return QString::fromUtf8(e.modelName);
    return {};
}

QStringList LinuxHardwareSource::gpuNames() const {
    QStringList names;
    // Cards without a name are left out, so the result can be shorter than the list of cards.
    for (const drm::Card& card : drm::listCards(sys_, drm::defaultPciIdsFiles()).value_or(std::vector<drm::Card>{}))
        if (card.name) names << *card.name;
    return names;
}

bool LinuxHardwareSource::hasRotationalDisk() const {
    // A disk whose flag cannot be read compares unequal to "1" and counts as not rotational.
    for (const QString& disk : linuxfs::physicalDisks(sys_).value_or(QStringList()))
        if (linuxfs::readTrimmed(sys_ + QStringLiteral("/block/") + disk + QStringLiteral("/queue/rotational")) == "1")
            return true;
    return false;
}

bool LinuxHardwareSource::hasInternalBattery() const {
    const QString supplies = sys_ + QStringLiteral("/class/power_supply/");
    for (const QString& name : linuxfs::listFolder(supplies).value_or(QStringList()))
        if (linuxfs::isSystemBattery(supplies + name)) return true;
    return false;
}

HardwareSource& HardwareSource::system() {
    static LinuxHardwareSource source;
    return source;
}

} // namespace tavimo
