#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// A tool to start, with its arguments (no shell).
struct ToolLine {
    QString program;
    QStringList arguments;
    bool operator==(const ToolLine&) const = default;
};

// The platform's command lines for system changes, and the few facts they depend on.
// A step with no equivalent on the platform answers none and is left out by the caller.
class CommandTable {
public:
    virtual ~CommandTable() = default;

    // Administrator line that sets the nice value of the processes `pids`.
    virtual QString renice(int value, const std::vector<std::int32_t>& pids) const = 0;
    // Administrator line that frees cached memory once.
    virtual std::optional<QString> freeMemory() const = 0;
    // Administrator line that turns Low Power Mode on or off.
    virtual std::optional<QString> setLowPowerMode(bool on) const = 0;
    // Administrator line for the graphics switch: 1 = the discrete GPU, 2 = automatic.
    virtual std::optional<QString> setGPUSwitch(int mode) const = 0;
    // Administrator line for the GPU's wired-memory limit in MB (0 = the system default).
    virtual std::optional<QString> setGPUWiredLimit(std::int64_t megabytes) const = 0;
    // The keep-awake process that ends by itself when `pid` ends.
    virtual std::optional<ToolLine> keepAwake(std::int32_t pid) const = 0;
    // The route tracer for `address` (numeric output, one probe per hop, 1 s wait,
    // at most 24 hops); the address can never be read as an option.
    virtual ToolLine traceroute(const QString& address) const = 0;

    // Whether Low Power Mode is on now.
    virtual bool lowPowerModeEnabled() const = 0;
    // The power-settings tests for a graphics switch (the GPU list is the caller's).
    virtual bool powerSettingsListGPUSwitch() const = 0;
    // Whether the platform runs backups that folders can be kept out of.
    virtual bool hasBackups() const = 0;
    // Keeps `folder` out of backups; false when that failed or the platform has no backups to keep it out of.
    virtual bool excludeFromBackup(const QString& folder) const = 0;

    static const CommandTable& system();
};

} // namespace tavimo
