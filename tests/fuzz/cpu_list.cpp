// Kernel CPU lists ("0-3,8,10-11"): every number listed lies below the possible
// CPUs, and no text makes the parse run longer than its length and that count.
#include "platform/linux/LinuxFiles.h"

#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kPossible = 8192;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<int> cpus = linuxfs::parseCPUList(text, kPossible);
    for (const int cpu : cpus)
        if (cpu < 0 || cpu >= kPossible) std::abort();
    if (cpus.size() > (text.count(',') + 1) * kPossible) std::abort();
    return 0;
}
