/*
 * Copies a HardwareSource's answers into one plain value and shortens the processor brand for
 * display. probe leaves gpuNames empty and hasSpinningDisk false, so the caller fills those two
 * from their own probes.
 */
#include "sampling/HardwareInfo.h"

namespace tavimo {

QString HardwareInfo::cleanBrand(QString brand) {
    brand.remove(QStringLiteral("(R)"));
    brand.remove(QStringLiteral("(TM)"));
    brand.remove(QStringLiteral(" CPU"));
    return brand.trimmed();
}

HardwareInfo HardwareInfo::probe(const HardwareSource& source) {
    HardwareInfo h;
    h.isAppleSilicon = source.isAppleSilicon();
    h.isIntel = source.isIntelProcessor();
    h.physicalCores = source.physicalCores();
    h.performanceCores = source.performanceCores();
    h.ramGB = double(source.physicalMemoryBytes()) / double(1ull << 30);
    h.cpuName = cleanBrand(source.cpuBrand());
    h.runsTranslated = source.runsTranslated();
    return h;
}

QStringList HardwareInfo::probeGPUNames(const HardwareSource& source) { return source.gpuNames(); }

bool HardwareInfo::probeSpinningDisk(const HardwareSource& source) { return source.hasRotationalDisk(); }

QString HardwareInfo::displayName() const {
    // Splitting yields at least one piece, so first() has an element even for an empty brand;
    // "Intel Core i7-8700 @ 3.20GHz" gives "Intel Core i7-8700".
    const QString first = cpuName.split(QStringLiteral(" @")).first();
    if (!first.isEmpty()) return first;
    return isAppleSilicon ? QStringLiteral("Apple Silicon Mac") : QStringLiteral("Intel Mac");
}

} // namespace tavimo
