#include "platform/linux/ProcessDescriptors.h"

#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxProcessTable.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo::process_descriptors {

bool walk(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles,
          const std::function<void(int fd, std::string_view target)>& visit) {
    char path[32];
    std::snprintf(path, sizeof path, "%d/fd", pid);
    const int dir = ::openat(procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    std::vector<std::int32_t> fds;
    const bool listed = linuxfs::readNumberedEntries(dir, fds);
    // One copy for the walk; the table may keep or let go of files meanwhile on its
    // own thread, which makes at most one descriptor of this walk wrong until the next.
    const std::vector<bool> kept = ownFiles ? ownFiles->keptFileMap() : std::vector<bool>();
    char name[16];
    char target[kTargetBytes];
    for (const std::int32_t fd : fds) {
        if (std::size_t(fd) < kept.size() && kept[std::size_t(fd)]) continue;
        std::snprintf(name, sizeof name, "%d", fd);
        const ssize_t n = ::readlinkat(dir, name, target, sizeof target);
        if (n > 0) visit(fd, std::string_view(target, std::size_t(n)));
    }
    ::close(dir);
    return listed;
}

} // namespace tavimo::process_descriptors
