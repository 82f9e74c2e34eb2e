#include "platform/macos/MacCommandTable.h"

#include "platform/CommandRunner.h"
#include "platform/IPAddressText.h"
#include "platform/RootSafePath.h"

namespace tavimo::macos {

MacCommandTable::MacCommandTable(CommandRunner& runner, std::function<bool()> lowPowerReader)
    : runner_(runner), lowPowerReader_(std::move(lowPowerReader)) {}

QString MacCommandTable::renice(int value, const std::vector<std::int32_t>& pids) const {
    QStringList ids;
    for (std::int32_t pid : pids) ids << QString::number(pid);
    return QStringLiteral("/usr/bin/renice -n %1 -p %2").arg(value).arg(ids.join(QLatin1Char(' ')));
}

std::optional<QByteArray> MacCommandTable::blockFilterScript(const QStringList&) const { return std::nullopt; }

std::vector<BlockStep> MacCommandTable::blockSteps(const BlockApply& apply) const {
    std::vector<BlockStep> steps;
    // The new hosts text was made from what the app read before the prompt: nothing is
    // changed unless the file still holds those bytes, so an edit made meanwhile stays.
    const QString same = QStringLiteral("[ \"$(/usr/bin/shasum -a 256 2>/dev/null < /etc/hosts)\" = '%1  -' ]")
                             .arg(checkedDigest(apply.hostsReadDigest));
    auto ifSame = [&](const QString& line) {
        return apply.hostsPath ? QStringLiteral("[ -n \"$tavimo_hosts_same\" ] && { %1; }").arg(line) : line;
    };
    if (apply.hostsPath) {
        // The copy writes through a link at /etc/hosts: only where every folder on the way
        // is root's alone, so that no user can point it at another file meanwhile.
        BlockStep safe{QStringLiteral("tavimo_hosts_safe=; %1 && tavimo_hosts_safe=1")
                           .arg(rootSafePath(QStringLiteral("/etc/hosts"), QStringLiteral("tavimo_hosts_real"),
                                             {QStringLiteral("/usr/bin/readlink"), QStringLiteral("/usr/bin/find"),
                                              QStringLiteral("/usr/bin/id")})),
                       true};
        safe.checksHostsPath = true;
        steps.push_back(safe);
        BlockStep check{
            QStringLiteral("tavimo_hosts_same=; [ -n \"$tavimo_hosts_safe\" ] && %1 && tavimo_hosts_same=1").arg(same), true};
        check.checksHosts = true;
        steps.push_back(check);
    }
    const QString anchor = QStringLiteral("com.apple/250.Tavimo");
    // Root loads the rule: only whole address literals go into it.
    const QStringList addresses = keptIPLiterals(apply.addresses);
    if (addresses.isEmpty()) {
        steps.push_back({ifSame(QStringLiteral("/sbin/pfctl -a %1 -F rules 2>/dev/null; true").arg(anchor)), true});
    } else {
        const QString rule = QStringLiteral("block drop out quick to { %1 }").arg(addresses.join(QStringLiteral(", ")));
        steps.push_back({ifSame(QStringLiteral("echo %1 | /sbin/pfctl -a %2 -f - 2>/dev/null; /sbin/pfctl -E 2>/dev/null; true")
                                    .arg(shellQuote(rule), anchor)),
                         true});
    }
    if (apply.hostsPath) {
        // A copy onto the existing file keeps its mode and owner, which are the user's,
        // and writes through a link to the file it names.
        steps.push_back({ifSame(QStringLiteral("%1 && /bin/cp %2 /etc/hosts").arg(same, shellQuote(*apply.hostsPath))), true});
        steps.push_back(
            {QStringLiteral("/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder 2>/dev/null; true"), false});
    }
    return steps;
}

std::optional<QString> MacCommandTable::freeMemory() const { return QStringLiteral("/usr/sbin/purge"); }

std::optional<QString> MacCommandTable::setLowPowerMode(bool on) const {
    return QStringLiteral("/usr/bin/pmset -a lowpowermode %1").arg(on ? 1 : 0);
}

std::optional<QString> MacCommandTable::setGPUSwitch(int mode) const {
    return QStringLiteral("/usr/bin/pmset -a gpuswitch %1").arg(mode);
}

std::optional<QString> MacCommandTable::setGPUWiredLimit(std::int64_t megabytes) const {
    return QStringLiteral("/usr/sbin/sysctl iogpu.wired_limit_mb=%1").arg(megabytes);
}

std::optional<ToolLine> MacCommandTable::keepAwake(std::int32_t pid) const {
    return ToolLine{QStringLiteral("/usr/bin/caffeinate"),
                    {QStringLiteral("-i"), QStringLiteral("-m"), QStringLiteral("-s"), QStringLiteral("-w"),
                     QString::number(pid)}};
}

// caffeinate holds its assertion from its start; the caller has seen it running.
bool MacCommandTable::keepAwakeHolds(std::int32_t) const { return true; }

ToolLine MacCommandTable::traceroute(const QString& address) const {
    const bool six = address.contains(u':');
    return ToolLine{six ? QStringLiteral("/usr/sbin/traceroute6") : QStringLiteral("/usr/sbin/traceroute"),
                    {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-w"),
                     QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("24"), QStringLiteral("--"), address}};
}

bool MacCommandTable::lowPowerModeEnabled() const { return lowPowerReader_(); }

bool MacCommandTable::powerSettingsListGPUSwitch() const {
    const QString pmset = QStringLiteral("/usr/bin/pmset");
    if (!runner_.runProcess(pmset, {QStringLiteral("-g")}).output.contains(QLatin1String("gpuswitch")))
        return false;
    return runner_.runProcess(pmset, {QStringLiteral("-g"), QStringLiteral("batt")})
        .output.contains(QLatin1String("InternalBattery"));
}

bool MacCommandTable::hasBackups() const { return true; }

bool MacCommandTable::excludeFromBackup(const QString& folder) const {
    // The sticky exclusion that tmutil sets is the same file attribute as the
    // resource value "excluded from backup".
    return runner_.runProcess(QStringLiteral("/usr/bin/tmutil"), {QStringLiteral("addexclusion"), folder})
               .status == 0;
}

} // namespace tavimo::macos
