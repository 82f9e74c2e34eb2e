/*
 * Builds a snapshot with only the memory total filled in, either given by the caller or read once
 * and cached.
 */
#include "sampling/SystemSnapshot.h"

#include "platform/SystemSource.h"

namespace tavimo {

SystemSnapshot SystemSnapshot::empty(std::uint64_t memoryTotalBytes) {
    SystemSnapshot s;
    s.memoryTotalBytes = memoryTotalBytes;
    return s;
}

SystemSnapshot SystemSnapshot::empty() {
    static const std::uint64_t total = SystemSource::system().physicalMemoryBytes();
    return empty(total);
}

} // namespace tavimo
