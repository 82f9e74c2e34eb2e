#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tavimo {

class LinuxProcessTable;

// What the open descriptors of a process point to, from PROC/PID/fd: one link per
// descriptor ("socket:[4711]", "/dev/dri/renderD128", "pipe:[12]"), one readlinkat
// each, which is most of what a look at a process costs.
namespace process_descriptors {

// The longest target handed over; a longer one is cut to it (no socket or device
// link comes near it).
constexpr std::size_t kTargetBytes = 64;

// Calls VISIT(fd, target) for each open descriptor of PID under the open /proc
// folder PROC_FD; false when they cannot be read (the process ended, or is another
// user's). OWN_FILES, given for this process only, is the table whose kept files
// are passed over unread: one stat file or pidfd per process of the machine, never
// a socket or a device, they would make this process's walk the longest of all.
bool walk(int procFd, std::int32_t pid, const LinuxProcessTable* ownFiles,
          const std::function<void(int fd, std::string_view target)>& visit);

} // namespace process_descriptors

} // namespace tavimo
