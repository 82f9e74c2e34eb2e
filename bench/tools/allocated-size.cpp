// Prints the allocated bytes of a file or folder tree, as folderAllocatedSize
// measures them. A process of its own, linked only with the platform layer, so
// scripts/bench-allocated.sh can time it beside du as whole runs.
#include "platform/FileFacts.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(tavimo::folderAllocatedSize(QString::fromLocal8Bit(argv[1]))));
    return 0;
}
