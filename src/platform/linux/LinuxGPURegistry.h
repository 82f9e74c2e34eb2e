#pragma once

#include "platform/Clock.h"
#include "platform/GPURegistry.h"

#include <QHash>
#include <QStringList>

namespace tavimo {

// The DRM cards of /sys/class/drm described in the accelerator vocabulary, and
// their per-process clients from /proc/PID/fdinfo.
//
// Finding which processes hold a DRM device means reading every file descriptor
// of every process, so that walk runs at most every few seconds; the ticks in
// between read only the fdinfo of the descriptors it found.
class LinuxGPURegistry final : public GPURegistry {
public:
    explicit LinuxGPURegistry(QString sysRoot = QStringLiteral("/sys"),
                              QString procRoot = QStringLiteral("/proc"),
                              const Clock& clock = Clock::system(),
                              QStringList pciIdsFiles = {});

    std::optional<std::vector<Accelerator>> accelerators() const override;
    std::optional<std::vector<AcceleratorClient>> clients() override;

    static constexpr std::uint64_t kHolderRescanNanos = 5'000'000'000ull;

private:
    void rescanHolders();

    QString sys_;
    QString proc_;
    const Clock& clock_;
    QStringList pciIdsFiles_;
    // pid → fdinfo paths of its DRM descriptors, from the last walk.
    QHash<std::int32_t, QStringList> holders_;
    std::optional<std::uint64_t> lastScan_;
};

} // namespace tavimo
