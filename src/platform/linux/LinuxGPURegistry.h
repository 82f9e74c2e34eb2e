#pragma once

#include "platform/Clock.h"
#include "platform/GPURegistry.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavimo {

// The DRM cards of /sys/class/drm, and their per-process clients from
// /proc/PID/fdinfo.
//
// Finding which processes hold a DRM device means reading every file descriptor
// of every process: that walk runs at most every few seconds, off the tick, and
// only while there is a card. The ticks read only the fdinfo of the descriptors
// the last walk found.
class LinuxGPURegistry final : public GPURegistry {
public:
    // Runs the descriptor walk; the platform's background pool by default.
    using WalkRunner = std::function<void(std::function<void()>)>;

    explicit LinuxGPURegistry(QString sysRoot = QStringLiteral("/sys"),
                              QString procRoot = QStringLiteral("/proc"),
                              const Clock& clock = Clock::system(),
                              QStringList pciIdsFiles = {},
                              WalkRunner walkRunner = {});

    std::optional<std::vector<GPUCard>> cards() const override;
    std::optional<std::vector<GPUClient>> clients() override;

    static constexpr std::uint64_t kHolderRescanNanos = 5'000'000'000ull;

    // A process holding DRM descriptors: its name and the fdinfo files to read.
    struct Holder {
        QByteArray comm;
        QStringList fdinfoPaths;
    };
    // Every process of PROC that holds a descriptor of a /dev/dri device.
    static QHash<std::int32_t, Holder> findHolders(const QString& procRoot);

private:
    struct Walk {
        QMutex mutex;
        QHash<std::int32_t, Holder> holders;
        bool running = false;
    };

    QString sys_;
    QString proc_;
    const Clock& clock_;
    QStringList pciIdsFiles_;
    WalkRunner walkRunner_;
    std::shared_ptr<Walk> walk_ = std::make_shared<Walk>();
    std::optional<std::uint64_t> lastWalk_;
};

} // namespace tavimo
