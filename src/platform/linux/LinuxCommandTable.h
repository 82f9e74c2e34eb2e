#pragma once

#include "platform/CommandTable.h"

#include <functional>

namespace tavimo {

// What the rule apply's steps use: where the tools and the hosts file are, and which
// name cache runs. Tests point them at a scratch folder.
struct LinuxBlockTools {
    QString hostsFile;
    // Empty: nftables is not installed.
    QString nft;
    bool resolvedRuns = false;
    bool nscdRuns = false;
    // Where root makes the folder it checks its copies in.
    QString stagingParent;
    // A folder root takes as safe unchecked, with every folder above it, on the way to
    // the hosts file (tests point it at their own scratch folder); empty on the system,
    // where every folder from "/" down is checked.
    QString trustedFolder;

    // This machine's.
    static LinuxBlockTools system();
};

// Linux stand-ins: renice over every thread, sync plus drop_caches for cached memory,
// power-profiles-daemon for Low Power Mode, systemd-inhibit for keep-awake.
// Graphics switching, the GPU memory limit and backup exclusion have no equivalent.
class LinuxCommandTable : public CommandTable {
public:
    // Answers power-profiles-daemon's active profile, none where it does not run.
    using ProfileReader = std::function<std::optional<QString>()>;
    // Answers the text of `systemd-inhibit --list`, none when it cannot list.
    using InhibitorLister = std::function<std::optional<QString>()>;
    // Whether a process runs (exists and has not ended).
    using RunningCheck = std::function<bool(std::int32_t)>;
    explicit LinuxCommandTable(ProfileReader activeProfile = readActiveProfile,
                               LinuxBlockTools blockTools = LinuxBlockTools::system(),
                               InhibitorLister inhibitors = listInhibitors, RunningCheck running = isRunning);

    // The daemon's "ActiveProfile" property, read over the system bus.
    static std::optional<QString> readActiveProfile();
    static std::optional<QString> listInhibitors();
    static bool isRunning(std::int32_t pid);
    // Whether the `--list` text shows an inhibitor of this app held by `pid`.
    static bool listShows(const QString& list, std::int32_t pid);

    QString renice(int value, const std::vector<std::int32_t>& pids) const override;
    std::optional<QString> freeMemory() const override;
    std::optional<QString> setLowPowerMode(bool on) const override;
    std::optional<QString> setGPUSwitch(int mode) const override;
    std::optional<QString> setGPUWiredLimit(std::int64_t megabytes) const override;
    std::optional<ToolLine> keepAwake(std::int32_t pid) const override;
    bool keepAwakeHolds(std::int32_t inhibitorPID) const override;
    ToolLine traceroute(const QString& address) const override;
    // An nftables table of the app's own, "inet tavimo", with an IPv4 and an IPv6 set
    // that an output chain drops, replaced whole in one transaction; with no address
    // the same transaction leaves no table.
    std::optional<QByteArray> blockFilterScript(const QStringList& addresses) const override;
    // Root first copies the app's files into a fresh folder of its own and checks their
    // digests, checks that every folder on the way to the hosts file (and to each link
    // on the way) is root's alone, and that the file still holds the bytes the app read;
    // only then are the hosts file installed (kept once in "<hosts>.tavimo-backup"; the
    // file a link names is the one replaced, with its mode, owner and extended attributes,
    // through a new file beside it and a rename, or written in place where it is a mount
    // point) and the filter
    // loaded, then the name cache of systemd-resolved or nscd flushed.
    std::vector<BlockStep> blockSteps(const BlockApply& apply) const override;
    QString packetFilterName() const override { return QStringLiteral("nftables"); }
    std::optional<QStringList> blockedAddressesInForce(CommandRunner& runner) const override;
    bool lowPowerModeEnabled() const override;
    bool powerSettingsListGPUSwitch() const override;
    bool hasBackups() const override;
    bool excludeFromBackup(const QString& folder) const override;

private:
    ProfileReader activeProfile_;
    LinuxBlockTools blockTools_;
    InhibitorLister inhibitors_;
    RunningCheck running_;
};

} // namespace tavimo
