#pragma once

#include "platform/Clock.h"
#include "platform/GPURegistry.h"

namespace tavimo {

// The DRM devices of /sys/class/drm described in the accelerator vocabulary, and
// their per-process clients from /proc/PID/fdinfo.
class LinuxGPURegistry final : public GPURegistry {
public:
    explicit LinuxGPURegistry(QString sysRoot = QStringLiteral("/sys"),
                              QString procRoot = QStringLiteral("/proc"),
                              const Clock& clock = Clock::system());

    std::optional<std::vector<Accelerator>> accelerators() const override;
    std::optional<std::vector<AcceleratorClient>> clients() override;

private:
    QString sys_;
    QString proc_;
    const Clock& clock_;
};

} // namespace tavimo
