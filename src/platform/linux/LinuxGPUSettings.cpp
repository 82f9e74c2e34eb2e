/*
 * Supplies the one shared GPU settings object, created on first use.
 */
#include "platform/linux/LinuxGPUSettings.h"

namespace tavimo {

GPUSettings& GPUSettings::system() {
    static LinuxGPUSettings settings;
    return settings;
}

} // namespace tavimo
