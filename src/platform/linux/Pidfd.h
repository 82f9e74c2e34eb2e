#pragma once

#include <cstdint>

#include <sys/syscall.h>
#include <unistd.h>

namespace tavimo {

// A descriptor that names this one process for as long as it is open, even after its
// id is reused; -1 where the kernel has none (before 5.3) or the process has gone.
inline int pidfdOpen(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace tavimo
