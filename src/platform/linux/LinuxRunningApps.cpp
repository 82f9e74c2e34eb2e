#include "platform/linux/LinuxRunningApps.h"

namespace tavimo {

RunningApps& RunningApps::system() {
    static LinuxRunningApps apps;
    return apps;
}

} // namespace tavimo
