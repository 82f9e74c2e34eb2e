#include "platform/linux/LinuxHardwareSource.h"

#include <unistd.h>

namespace tavimo {

LinuxHardwareSource::LinuxHardwareSource(QString procRoot, QString sysRoot)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)) {}

bool LinuxHardwareSource::isArm64() const {
#if defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

int LinuxHardwareSource::physicalCores() const { return 0; }
int LinuxHardwareSource::performanceCores() const { return 0; }

std::uint64_t LinuxHardwareSource::physicalMemoryBytes() const {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

QString LinuxHardwareSource::cpuBrand() const { return {}; }
QStringList LinuxHardwareSource::gpuNames() const { return {}; }
bool LinuxHardwareSource::hasRotationalDisk() const { return false; }
bool LinuxHardwareSource::hasInternalBattery() const { return false; }

HardwareSource& HardwareSource::system() {
    static LinuxHardwareSource source;
    return source;
}

} // namespace tavimo
