#include "platform/linux/DBusSystemdUserManager.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <memory>

namespace {

// One unit property as systemd's calls take them: (sv).
struct UnitProperty {
    QString name;
    QDBusVariant value;
};
using UnitProperties = QList<UnitProperty>;
// The auxiliary units of StartTransientUnit: a(sa(sv)), always empty here.
struct AuxUnit {
    QString name;
    UnitProperties properties;
};
using AuxUnits = QList<AuxUnit>;

QDBusArgument& operator<<(QDBusArgument& out, const UnitProperty& p) {
    out.beginStructure();
    out << p.name << p.value;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, UnitProperty& p) {
    in.beginStructure();
    in >> p.name >> p.value;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const AuxUnit& a) {
    out.beginStructure();
    out << a.name << a.properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, AuxUnit& a) {
    in.beginStructure();
    in >> a.name >> a.properties;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(UnitProperty)
Q_DECLARE_METATYPE(AuxUnit)

namespace tavimo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
constexpr int kTimeoutMs = 2000;

void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<UnitProperty>();
        qDBusRegisterMetaType<UnitProperties>();
        qDBusRegisterMetaType<AuxUnit>();
        qDBusRegisterMetaType<AuxUnits>();
        return true;
    }();
    (void)done;
}

QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kManager, method);
}

// The interface that carries a unit type's cgroup properties.
QString typeInterface(const QString& unit) {
    const QString suffix = unit.mid(unit.lastIndexOf(QLatin1Char('.')) + 1);
    QString type = suffix;
    if (!type.isEmpty()) type[0] = type[0].toUpper();
    return QStringLiteral("org.freedesktop.systemd1.") + type;
}

UnitProperty property(const QString& name, const QVariant& value) { return UnitProperty{name, QDBusVariant(value)}; }

} // namespace

DBusSystemdUserManager::DBusSystemdUserManager(const QDBusConnection& bus) : bus_(bus) { registerTypes(); }

std::unique_ptr<DBusSystemdUserManager> DBusSystemdUserManager::connect() {
    return connect(QDBusConnection::sessionBus());
}

std::unique_ptr<DBusSystemdUserManager> DBusSystemdUserManager::connect(const QDBusConnection& bus) {
    if (!bus.isConnected()) return nullptr;
    QDBusMessage ping = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                                                       QStringLiteral("Ping"));
    if (bus.call(ping, QDBus::Block, kTimeoutMs).type() != QDBusMessage::ReplyMessage) return nullptr;
    return std::make_unique<DBusSystemdUserManager>(bus);
}

std::optional<QString> DBusSystemdUserManager::unitOfProcess(std::int32_t pid) const {
    QDBusMessage call = managerCall(QStringLiteral("GetUnitByPID"));
    call << uint(pid);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("Id");
    const QDBusMessage id = bus_.call(get, QDBus::Block, kTimeoutMs);
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().isEmpty()) return std::nullopt;
    const QString name = id.arguments().first().value<QDBusVariant>().variant().toString();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<std::vector<std::int32_t>> DBusSystemdUserManager::unitProcesses(const QString& unit) const {
    QDBusMessage call = managerCall(QStringLiteral("GetUnitProcesses"));
    call << unit;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // a(sus): control group, process id, command line.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    std::vector<std::int32_t> pids;
    list.beginArray();
    while (!list.atEnd()) {
        QString group, command;
        uint pid = 0;
        list.beginStructure();
        list >> group >> pid >> command;
        list.endStructure();
        pids.push_back(std::int32_t(pid));
    }
    list.endArray();
    return pids;
}

std::optional<QVariant> DBusSystemdUserManager::unitProperty(const QString& unit, const QString& name) const {
    QDBusMessage getUnit = managerCall(QStringLiteral("GetUnit"));
    getUnit << unit;
    const QDBusMessage path = bus_.call(getUnit, QDBus::Block, kTimeoutMs);
    if (path.type() != QDBusMessage::ReplyMessage || path.arguments().isEmpty()) return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path.arguments().first().value<QDBusObjectPath>().path(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << typeInterface(unit) << name;
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<std::uint64_t> DBusSystemdUserManager::cpuWeight(const QString& unit) const {
    const std::optional<QVariant> value = unitProperty(unit, QStringLiteral("CPUWeight"));
    if (!value) return std::nullopt;
    bool ok = false;
    const qulonglong weight = value->toULongLong(&ok);
    if (!ok) return std::nullopt;
    return std::uint64_t(weight);
}

std::optional<QString> DBusSystemdUserManager::slice(const QString& unit) const {
    const std::optional<QVariant> value = unitProperty(unit, QStringLiteral("Slice"));
    if (!value || value->toString().isEmpty()) return std::nullopt;
    return value->toString();
}

bool DBusSystemdUserManager::setCPUWeight(const QString& unit, std::uint64_t weight) {
    QDBusMessage call = managerCall(QStringLiteral("SetUnitProperties"));
    call << unit << true
         << QVariant::fromValue(UnitProperties{property(QStringLiteral("CPUWeight"), QVariant::fromValue(qulonglong(weight)))});
    return bus_.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool DBusSystemdUserManager::startScope(const QString& scope, const QString& slice, std::int32_t pid,
                                        std::uint64_t weight) {
    QDBusMessage call = managerCall(QStringLiteral("StartTransientUnit"));
    const UnitProperties properties{
        property(QStringLiteral("Description"), QStringLiteral("Held back by Tavimo+")),
        property(QStringLiteral("Slice"), slice),
        property(QStringLiteral("PIDs"), QVariant::fromValue(QList<uint>{uint(pid)})),
        property(QStringLiteral("CPUWeight"), QVariant::fromValue(qulonglong(weight))),
    };
    call << scope << QStringLiteral("fail") << QVariant::fromValue(properties) << QVariant::fromValue(AuxUnits{});
    return bus_.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool DBusSystemdUserManager::attach(const QString& unit, std::int32_t pid) {
    QDBusMessage call = managerCall(QStringLiteral("AttachProcessesToUnit"));
    call << unit << QString() << QVariant::fromValue(QList<uint>{uint(pid)});
    return bus_.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace tavimo
