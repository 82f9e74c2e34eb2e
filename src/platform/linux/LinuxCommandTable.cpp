#include "platform/linux/LinuxCommandTable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace tavimo {

namespace {
const QString kPowerProfiles = QStringLiteral("/usr/bin/powerprofilesctl");
}

LinuxCommandTable::LinuxCommandTable(ProfileReader activeProfile) : activeProfile_(std::move(activeProfile)) {}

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
    return ToolLine{QStringLiteral("/usr/bin/systemd-inhibit"),
                    {QStringLiteral("--what=idle:sleep"), QStringLiteral("--who=Tavimo+"),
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
