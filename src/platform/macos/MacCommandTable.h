#pragma once

#include "platform/CommandTable.h"

#include <functional>

namespace tavimo {
class CommandRunner;
}

namespace tavimo::macos {

// The macOS tools' command lines (renice, purge, pmset, sysctl, caffeinate, tmutil).
class MacCommandTable : public CommandTable {
public:
    // `runner` runs the tools that answer the facts; `lowPowerReader` answers the
    // system's Low Power Mode flag.
    explicit MacCommandTable(CommandRunner& runner, std::function<bool()> lowPowerReader = [] { return false; });

    QString renice(int value, const std::vector<std::int32_t>& pids) const override;
    std::optional<QString> freeMemory() const override;
    std::optional<QString> setLowPowerMode(bool on) const override;
    std::optional<QString> setGPUSwitch(int mode) const override;
    std::optional<QString> setGPUWiredLimit(std::int64_t megabytes) const override;
    std::optional<ToolLine> keepAwake(std::int32_t pid) const override;
    bool keepAwakeHolds(std::int32_t inhibitorPID) const override;
    ToolLine traceroute(const QString& address) const override;
    // The rule sits in the line: no script file.
    std::optional<QByteArray> blockFilterScript(const QStringList& addresses) const override;
    // The anchor "com.apple/250.Tavimo" loaded (or emptied) with pfctl, the hosts copy
    // (onto the file, which keeps its mode and owner; only where every folder on the way
    // to it is root's alone, else nothing runs) and the directory-service caches
    // flushed; the filter and flush lines end in "true", as the system's own tools
    // complain about harmless things.
    std::vector<BlockStep> blockSteps(const BlockApply& apply) const override;
    QString packetFilterName() const override { return QStringLiteral("macOS's packet filter"); }
    bool lowPowerModeEnabled() const override;
    bool powerSettingsListGPUSwitch() const override;
    bool hasBackups() const override;
    bool excludeFromBackup(const QString& folder) const override;

private:
    CommandRunner& runner_;
    std::function<bool()> lowPowerReader_;
};

} // namespace tavimo::macos
