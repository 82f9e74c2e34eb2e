#pragma once

#include "platform/RunningApps.h"

namespace tavimo {

// Linux desktops offer no common, unprivileged way to learn which other app is in
// front (Wayland keeps it from clients by design), so there is no frontmost app
// and no activation notice: the last user app is then never known.
class LinuxRunningApps final : public RunningApps {
public:
    std::optional<RunningApp> frontmost() const override { return std::nullopt; }
    void watchActivations(QObject*, std::function<void(std::optional<RunningApp>)>) override {}
};

} // namespace tavimo
