#pragma once

#include "platform/CommandTable.h"

#include <functional>

namespace tavimo {

// Linux stand-ins: renice over every thread, sync plus drop_caches for cached memory,
// power-profiles-daemon for Low Power Mode, systemd-inhibit for keep-awake.
// Graphics switching, the GPU memory limit and backup exclusion have no equivalent.
class LinuxCommandTable : public CommandTable {
public:
    // Answers power-profiles-daemon's active profile, none where it does not run.
    using ProfileReader = std::function<std::optional<QString>()>;
    explicit LinuxCommandTable(ProfileReader activeProfile = readActiveProfile);

    // The daemon's "ActiveProfile" property, read over the system bus.
    static std::optional<QString> readActiveProfile();

    QString renice(int value, const std::vector<std::int32_t>& pids) const override;
    std::optional<QString> freeMemory() const override;
    std::optional<QString> setLowPowerMode(bool on) const override;
    std::optional<QString> setGPUSwitch(int mode) const override;
    std::optional<QString> setGPUWiredLimit(std::int64_t megabytes) const override;
    std::optional<ToolLine> keepAwake(std::int32_t pid) const override;
    ToolLine traceroute(const QString& address) const override;
    bool lowPowerModeEnabled() const override;
    bool powerSettingsListGPUSwitch() const override;
    bool hasBackups() const override;
    bool excludeFromBackup(const QString& folder) const override;

private:
    ProfileReader activeProfile_;
};

} // namespace tavimo
