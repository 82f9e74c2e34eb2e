#include "platform/linux/LinuxCommandTable.h"

#include "platform/CommandRunner.h"
#include "platform/IPAddressText.h"
#include "platform/RootSafePath.h"
#include "platform/ToolErrors.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace tavimo {

namespace {
const QString kPowerProfiles = QStringLiteral("/usr/bin/powerprofilesctl");
const QString kInhibit = QStringLiteral("/usr/bin/systemd-inhibit");
const QString kWho = QStringLiteral("Tavimo+");
}

LinuxCommandTable::LinuxCommandTable(ProfileReader activeProfile, LinuxBlockTools blockTools, InhibitorLister inhibitors,
                                     RunningCheck running)
    : activeProfile_(std::move(activeProfile)),
      blockTools_(std::move(blockTools)),
      inhibitors_(std::move(inhibitors)),
      running_(std::move(running)) {}

std::optional<QString> LinuxCommandTable::listInhibitors() {
    QProcess tool;
    tool.setProgram(kInhibit);
    tool.setArguments({QStringLiteral("--list"), QStringLiteral("--no-pager"), QStringLiteral("--no-legend")});
    if (!prepareTool(tool)) return std::nullopt;
    tool.start();
    if (!tool.waitForFinished(2000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished(500);
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool LinuxCommandTable::isRunning(std::int32_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

bool LinuxCommandTable::listShows(const QString& list, std::int32_t pid) {
    // One line per inhibitor: who, uid, user, pid, command, what, why, mode.
    const QString id = QString::number(pid);
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() >= 4 && fields[0] == kWho && fields[3] == id) return true;
    }
    return false;
}

bool LinuxCommandTable::keepAwakeHolds(std::int32_t inhibitorPID) const {
    // systemd-inhibit takes its lock a moment after it starts, and gives up at once
    // when it cannot reach the system bus: watch it for half a second at most.
    for (int look = 0; look < 10; ++look) {
        if (!running_(inhibitorPID)) return false;
        const std::optional<QString> list = inhibitors_();
        if (!list) return false;
        if (listShows(*list, inhibitorPID)) return running_(inhibitorPID);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

LinuxBlockTools LinuxBlockTools::system() {
    auto exists = [](const char* path) { return QFileInfo::exists(QLatin1String(path)); };
    LinuxBlockTools tools;
    tools.hostsFile = QStringLiteral("/etc/hosts");
    tools.nft = exists("/usr/sbin/nft") ? QStringLiteral("/usr/sbin/nft") : QString();
    tools.resolvedRuns = exists("/run/systemd/resolve/io.systemd.Resolve");
    tools.nscdRuns = exists("/run/nscd/socket") || exists("/var/run/nscd/socket");
    tools.stagingParent = QStringLiteral("/run");
    return tools;
}

std::optional<QByteArray> LinuxCommandTable::blockFilterScript(const QStringList& addresses) const {
    QStringList four;
    QStringList six;
    // Root loads this text: only whole address literals go into it.
    for (const QString& address : keptIPLiterals(addresses)) {
        if (ipLiteralFamily(address) == IPFamily::v4)
            four << address;
        else
            six << address;
    }
    // Adding the table first makes the delete valid when none is loaded yet; the whole
    // file is one transaction, so a failure leaves the table in force as it was.
    QByteArray script = "table inet tavimo\ndelete table inet tavimo\n";
    if (four.isEmpty() && six.isEmpty()) return script;
    auto set = [](const char* name, const char* type, const QStringList& elements) {
        QByteArray text = QByteArray("\tset ") + name + " {\n\t\ttype " + type + "\n";
        if (!elements.isEmpty()) text += "\t\telements = { " + elements.join(QStringLiteral(", ")).toLatin1() + " }\n";
        return text + "\t}\n";
    };
    script += "table inet tavimo {\n";
    script += set("blocked4", "ipv4_addr", four);
    script += set("blocked6", "ipv6_addr", six);
    script += "\tchain output {\n\t\ttype filter hook output priority filter; policy accept;\n"
              "\t\tip daddr @blocked4 drop\n\t\tip6 daddr @blocked6 drop\n\t}\n}\n";
    return script;
}

std::optional<QStringList> LinuxCommandTable::blockedAddressesInForce(CommandRunner& runner) const {
    // Without nftables no rule of the app's can be in force.
    if (blockTools_.nft.isEmpty()) return QStringList();
    const ProcessResult listed = runner.runProcess(
        blockTools_.nft, {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("tavimo")});
    if (listed.status != 0) {
        // No table of the app's: nothing blocked. Anything else (no rights to list): not known.
        if (listed.output.contains(QLatin1String("No such file or directory"))) return QStringList();
        return std::nullopt;
    }
    QStringList addresses;
    static const QRegularExpression elements(QStringLiteral("elements\\s*=\\s*\\{([^}]*)\\}"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (auto match = elements.globalMatch(listed.output); match.hasNext();)
        for (const QString& item : match.next().captured(1).split(separators, Qt::SkipEmptyParts))
            addresses << item;
    return addresses;
}

std::vector<BlockStep> LinuxCommandTable::blockSteps(const BlockApply& apply) const {
    const LinuxBlockTools& tools = blockTools_;
    // Without nftables there is nothing to empty; a filter with addresses still fails loudly.
    const bool filter = apply.filterPath && (!tools.nft.isEmpty() || !apply.addresses.isEmpty());
    const bool hosts = apply.hostsPath.has_value();
    if (!filter && !hosts) return {};

    // A step that fails ends the run: the staging folder goes, and every later step
    // finds none and changes nothing.
    const QString giveUp =
        QStringLiteral("{ [ -z \"$tavimo_stage\" ] || /bin/rm -rf -- \"$tavimo_stage\"; tavimo_stage=; false; }");
    // Root's own copies, checked against the digests of what the app wrote, are all the
    // later steps use; they run only when every copy matched.
    QStringList copies;
    QStringList checks;
    auto stage = [&](const QString& source, const QByteArray& digest, const char* name) {
        copies << QStringLiteral("/bin/cp -- %1 \"$tavimo_stage/%2\"").arg(shellQuote(source), QLatin1String(name));
        checks << checkedDigest(digest) << QLatin1String(name);
    };
    if (filter) stage(*apply.filterPath, apply.filterDigest, "filter.nft");
    if (hosts) stage(*apply.hostsPath, apply.hostsDigest, "hosts");
    std::vector<BlockStep> steps;
    steps.push_back(
        {QStringLiteral("tavimo_stage=$(/bin/mktemp -d %1) && %2 && (cd \"$tavimo_stage\" && printf '%s  %s\\n' %3 | "
                        "/usr/bin/sha256sum --check --status) || %4")
             .arg(shellQuote(tools.stagingParent + QStringLiteral("/tavimo-apply.XXXXXXXX")),
                  copies.join(QStringLiteral(" && ")), checks.join(QLatin1Char(' ')), giveUp),
         true});
    if (hosts) {
        // The hosts file is the user's. The new text was made from what the app read
        // before the password prompt: it goes in only over those very bytes, so a line
        // written meanwhile is never lost (the first step says so and stops the run; the
        // second checks again right before the file is replaced). A symbolic link stays:
        // the file it names, through any chain of links, is the one replaced, by a new
        // file beside it that takes its attributes and is renamed onto it. A rename
        // cannot replace a bind-mounted file (containers mount it): there the checked copy
        // is written in place, into the file as it is.
        const QString backup = shellQuote(tools.hostsFile + QStringLiteral(".tavimo-backup"));
        const QString mountPoint = QStringLiteral("\" $tavimo_hosts \"");
        const QString same = QStringLiteral("[ \"$(/usr/bin/sha256sum 2>/dev/null < \"$tavimo_hosts\")\" = '%1  -' ]")
                                 .arg(checkedDigest(apply.hostsReadDigest));
        // Root acts only through folders no user can change: where the hosts file, or a
        // link on the way to it, lies in a folder another user may write (a link into a
        // home folder), a name there could be swapped for a link to any file of the
        // system while root writes, chowns or renames it. There nothing changes. Each
        // tool is named where Debian installs it, which a /usr kept apart has too.
        BlockStep safe{QStringLiteral("[ -n \"$tavimo_stage\" ] && %1 || %2")
                           .arg(rootSafePath(tools.hostsFile, QStringLiteral("tavimo_hosts"),
                                             {QStringLiteral("/bin/readlink"), QStringLiteral("/usr/bin/find"),
                                              QStringLiteral("/usr/bin/id")},
                                             tools.trustedFolder),
                                giveUp),
                       true};
        safe.checksHostsPath = true;
        steps.push_back(safe);
        BlockStep check{QStringLiteral("[ -n \"$tavimo_stage\" ] && %1 || %2").arg(same, giveUp), true};
        check.checksHosts = true;
        steps.push_back(check);
        // The new file takes the old one's mode, owner and extended attributes (an SELinux
        // label, an access list); a file system without them loses nothing by it.
        steps.push_back(
            {QStringLiteral("tavimo_new=; [ -n \"$tavimo_stage\" ] && { [ -e %1 ] || /bin/cp -p -- \"$tavimo_hosts\" %1; } && "
                            "tavimo_new=$(/bin/mktemp -- \"$tavimo_hosts.tavimo-new.XXXXXXXX\") && "
                            "/bin/cp -- \"$tavimo_stage/hosts\" \"$tavimo_new\" && "
                            "/bin/cp --attributes-only --preserve=all --no-preserve=timestamps -- \"$tavimo_hosts\" "
                            "\"$tavimo_new\" && %2 && "
                            "{ /bin/mv -f -- \"$tavimo_new\" \"$tavimo_hosts\" 2>/dev/null || { /bin/rm -f -- \"$tavimo_new\"; "
                            "/bin/grep -qF -- %3 /proc/self/mountinfo && %2 && /bin/cat -- \"$tavimo_stage/hosts\" > \"$tavimo_hosts\"; }; } "
                            "|| { [ -z \"$tavimo_new\" ] || /bin/rm -f -- \"$tavimo_new\"; %4; }")
                 .arg(backup, same, mountPoint, giveUp),
             true});
    }
    if (filter) {
        const QString nft = tools.nft.isEmpty() ? QStringLiteral("/usr/sbin/nft") : tools.nft;
        steps.push_back({QStringLiteral("[ -n \"$tavimo_stage\" ] && %1 -f \"$tavimo_stage/filter.nft\"").arg(shellQuote(nft)),
                         true});
    }
    if (hosts) {
        if (tools.resolvedRuns)
            steps.push_back({QStringLiteral("/usr/bin/resolvectl flush-caches"), false});
        else if (tools.nscdRuns)
            steps.push_back({QStringLiteral("/usr/sbin/nscd -i hosts"), false});
    }
    steps.push_back({QStringLiteral("[ -z \"$tavimo_stage\" ] || /bin/rm -rf -- \"$tavimo_stage\""), false});
    return steps;
}

std::optional<QString> LinuxCommandTable::readActiveProfile() {
    // A property read, not the daemon's command-line tool: the settings view asks on
    // every refresh while it is shown, and starting a program each time would stall it.
    struct Service { const char* name; const char* path; };
    static const Service services[] = {
        {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
        {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    for (const Service& service : services) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service.name), QLatin1String(service.path),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QLatin1String(service.name) << QStringLiteral("ActiveProfile");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
        const QString profile = reply.arguments().first().value<QDBusVariant>().variant().toString();
        if (!profile.isEmpty()) return profile;
    }
    return std::nullopt;
}

QString LinuxCommandTable::renice(int value, const std::vector<std::int32_t>& pids) const {
    // Linux keeps a nice value per thread and renice changes only the one it is given,
    // so every thread of each process is listed when the line runs: the undo then
    // reaches the threads the process started meanwhile, and an id that has gone
    // lists nothing instead of failing the step. Its report of each change is dropped, so
    // that a failed batch's message holds only the errors.
    QStringList tasks;
    for (std::int32_t pid : pids) tasks << QStringLiteral("/proc/%1/task").arg(pid);
    return QStringLiteral("/usr/bin/renice -n %1 -p $(/usr/bin/find %2 -mindepth 1 -maxdepth 1 -printf '%f ' "
                          "2>/dev/null) >/dev/null")
        .arg(value)
        .arg(tasks.join(QLatin1Char(' ')));
}

std::optional<QString> LinuxCommandTable::freeMemory() const {
    // One step, so that its exit status covers both halves. 1 empties the page cache
    // (what purge empties) and leaves the kernel's own object caches alone.
    return QStringLiteral("/bin/sync && echo 1 > /proc/sys/vm/drop_caches");
}

std::optional<QString> LinuxCommandTable::setLowPowerMode(bool on) const {
    return kPowerProfiles + (on ? QStringLiteral(" set power-saver") : QStringLiteral(" set balanced"));
}

std::optional<QString> LinuxCommandTable::setGPUSwitch(int) const { return std::nullopt; }

std::optional<QString> LinuxCommandTable::setGPUWiredLimit(std::int64_t) const { return std::nullopt; }

std::optional<ToolLine> LinuxCommandTable::keepAwake(std::int32_t pid) const {
    // The inhibitor lasts as long as its command, a wait on the app's process.
    return ToolLine{kInhibit,
                    {QStringLiteral("--what=idle:sleep"), QStringLiteral("--who=") + kWho,
                     QStringLiteral("--why=Boost"), QStringLiteral("--mode=block"), QStringLiteral("/usr/bin/tail"),
                     QStringLiteral("--pid=%1").arg(pid), QStringLiteral("-f"), QStringLiteral("/dev/null")}};
}

ToolLine LinuxCommandTable::traceroute(const QString& address) const {
    // Debian's traceroute: plain UDP probes, which need no privileges.
    const bool six = address.contains(u':');
    return ToolLine{six ? QStringLiteral("/usr/bin/traceroute6") : QStringLiteral("/usr/sbin/traceroute"),
                    {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-w"),
                     QStringLiteral("1"), QStringLiteral("-m"), QStringLiteral("24"), QStringLiteral("--"), address}};
}

bool LinuxCommandTable::lowPowerModeEnabled() const {
    // Where power-profiles-daemon does not run the mode counts as off.
    return activeProfile_() == QLatin1String("power-saver");
}

bool LinuxCommandTable::powerSettingsListGPUSwitch() const { return false; }

bool LinuxCommandTable::hasBackups() const { return false; }

bool LinuxCommandTable::excludeFromBackup(const QString&) const { return false; }

const CommandTable& CommandTable::system() {
    static const LinuxCommandTable table;
    return table;
}

} // namespace tavimo
