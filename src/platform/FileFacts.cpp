/*
 * Adds up allocated bytes over a FileFacts walk; a single file is answered from its own entry.
 */
#include "platform/FileFacts.h"

namespace tavimo {

std::int64_t folderAllocatedSize(const QString& path, const FileFacts& files) {
    const std::optional<FileFacts::Entry> top = files.entry(path);
    if (!top) return 0;
    if (!top->isFolder) return top->allocatedBytes;
    // A folder that cannot be opened becomes 0 here; callers that must tell it from an empty one
    // use allocatedSizeBelow.
    return allocatedSizeBelow(path, files).value_or(0);
}

std::optional<std::int64_t> allocatedSizeBelow(const QString& folder, const FileFacts& files) {
    std::int64_t sum = 0;
    const bool opened = files.forEachBelow(folder, [&sum](const FileFacts::Entry& e) {
        if (!e.isFolder) sum += e.allocatedBytes;
    });
    if (!opened) return std::nullopt;
    return sum;
}

} // namespace tavimo
