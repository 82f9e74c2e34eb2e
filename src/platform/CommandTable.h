#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

class CommandRunner;

// A tool to start, with its arguments (no shell).
struct ToolLine {
    QString program;
    QStringList arguments;
    bool operator==(const ToolLine&) const = default;
};

// One administrator step of the rule apply, and whether the apply fails with it.
struct BlockStep {
    QString line;
    bool required = true;  // false: a failure is let pass (flushing the name caches)
    // The step that fails when the hosts file no longer holds the bytes the app read;
    // it stops the apply before anything changes.
    bool checksHosts = false;
    // The step that fails when the hosts file, or a link on the way to it, lies in a
    // folder someone other than root can change; it stops the apply before anything changes.
    bool checksHostsPath = false;
    bool operator==(const BlockStep&) const = default;
};

// What the rule apply hands to its administrator steps. The app writes the files into
// a folder only the user can read; each digest is the SHA-256, in lower-case hex, of
// what it wrote, so root can check its own copy before using it.
struct BlockApply {
    // Kept addresses, IPv4 and IPv6 mixed: the packet filter drops packets sent to them.
    QStringList addresses;
    // The packet-filter script written by the app; none where the platform needs none.
    std::optional<QString> filterPath;
    QByteArray filterDigest;
    // The whole new hosts file written by the app; none: the hosts file stays as it is.
    std::optional<QString> hostsPath;
    QByteArray hostsDigest;
    // The digest of the hosts file as the app read it to make the new one: root installs
    // the new file only over exactly those bytes, so an edit made meanwhile is not lost.
    QByteArray hostsReadDigest;
};

// A digest as root's shell compares it: the app's SHA-256 in lower-case hex, or "-",
// which no file's digest equals, when it is anything else.
inline QString checkedDigest(const QByteArray& digest) {
    bool hex = digest.size() == 64;
    for (const char c : digest) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    return hex ? QString::fromLatin1(digest) : QStringLiteral("-");
}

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
    // Whether the keep-awake process `inhibitorPID`, just started from that line, really
    // keeps the machine awake: false when it is gone a moment after its start or the
    // system does not list it. May wait a moment.
    virtual bool keepAwakeHolds(std::int32_t inhibitorPID) const = 0;
    // The route tracer for `address` (numeric output, one probe per hop, 1 s wait,
    // at most 24 hops); the address can never be read as an option.
    virtual ToolLine traceroute(const QString& address) const = 0;

    // The packet-filter script that blocks exactly `addresses` (none: nothing); none
    // where the platform's steps carry the rule in the line.
    virtual std::optional<QByteArray> blockFilterScript(const QStringList& addresses) const = 0;
    // The steps that put a rule apply into force, in order: packet filter, hosts file,
    // name caches. A step with nothing to do is left out.
    virtual std::vector<BlockStep> blockSteps(const BlockApply& apply) const = 0;
    // The packet filter those steps load the address rules into, as the user knows it.
    virtual QString packetFilterName() const = 0;
    // The addresses those steps' rules block now, read through `runner`; none where they
    // cannot be read (the filter lists its rules only to the administrator).
    virtual std::optional<QStringList> blockedAddressesInForce(CommandRunner& runner) const {
        (void)runner;
        return std::nullopt;
    }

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
