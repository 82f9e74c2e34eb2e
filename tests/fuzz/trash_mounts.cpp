// The mount table the Trash reads to find the Trash folders of other volumes: mount
// points with their escapes undone, as volume labels and users may name them.
#include "platform/linux/FreedesktopTrash.h"

#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray table(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& point : FreedesktopTrash::mountPoints(table))
        if (!point.startsWith(u'/')) std::abort();
    return 0;
}
