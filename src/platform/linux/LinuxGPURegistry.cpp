#include "platform/linux/LinuxGPURegistry.h"

namespace tavimo {

LinuxGPURegistry::LinuxGPURegistry(QString sysRoot, QString procRoot, const Clock& clock)
    : sys_(std::move(sysRoot)), proc_(std::move(procRoot)), clock_(clock) {}

std::optional<std::vector<Accelerator>> LinuxGPURegistry::accelerators() const { return std::vector<Accelerator>{}; }

std::optional<std::vector<AcceleratorClient>> LinuxGPURegistry::clients() { return std::vector<AcceleratorClient>{}; }

GPURegistry& GPURegistry::system() {
    static LinuxGPURegistry registry;
    return registry;
}

} // namespace tavimo
