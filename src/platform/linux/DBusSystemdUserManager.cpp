/*
 * Speaks to the user's systemd manager over D-Bus and turns each reply into a value or a
 * ManagerSaid verdict. The public methods build one message, or two when a unit must first be
 * resolved to its object path, and send it through `call`, which blocks for a bounded time. Two
 * things can answer in the manager's place: a quiet period kept per object after an unanswered
 * call, and a process-wide gate that closes when the application ends. Construction registers the
 * argument types, which has to come before property lists are sent.
 */
#include "platform/linux/DBusSystemdUserManager.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <condition_variable>
#include <memory>
#include <mutex>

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

// Field order here is the wire format: name then value inside one structure gives (sv). Qt also
// derives the type's D-Bus signature by running this operator, so a changed order changes the
// signature sent.
QDBusArgument& operator<<(QDBusArgument& out, const UnitProperty& p) {
    out.beginStructure();
    out << p.name << p.value;
    out.endStructure();
    return out;
}
// Registration with Qt D-Bus needs both directions, although these structures are only sent here.
// The reads must mirror the writes above.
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

// Has to stand outside the namespaces and ahead of the first QVariant::fromValue on these types.
Q_DECLARE_METATYPE(UnitProperty)
Q_DECLARE_METATYPE(AuxUnit)

namespace tavimo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
constexpr int kPingTimeoutMs = 2000;

// The calls in flight on any thread, and whether the application is ending: once it
// is, the bus goes, so no call starts, and its end waits (bounded) for those running.
struct BusGate {
    // Guards both `inFlight` and `closing`; `idle` waits on it too.
    std::mutex lock;
    std::condition_variable idle;
    int inFlight = 0;
    bool closing = false;
};
// Never destroyed: a thread may still ask it while the program's statics end.
BusGate& gate() {
    static BusGate* const g = new BusGate;
    return *g;
}
// Setting `closing` under the lock means that a call has either been counted already or will see
// the flag. The wait releases the lock, so running calls can count themselves out. A method that
// needs two calls may finish its first here and gets no answer for the second.
void closeGate() {
    BusGate& g = gate();
    std::unique_lock hold(g.lock);
    g.closing = true;
    g.idle.wait_for(hold, std::chrono::seconds(5), [&] { return g.inFlight == 0; });
}

// Sorts a reply by error name. The distinction matters twice: callers may retry after noAnswer but
// not after refused, and `call` starts its quiet period on noAnswer alone.
ManagerSaid saidBy(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) return ManagerSaid::done;
    const QString name = reply.errorName();
    // An object path of a unit that is no longer loaded is unknown to the bus.
    if (name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return ManagerSaid::noSuchUnit;
    // What the bus says for a manager that did not answer or is not on it (re-executing).
    static const QStringList unanswered{
        QDBusError::errorString(QDBusError::NoReply),        QDBusError::errorString(QDBusError::Timeout),
        QDBusError::errorString(QDBusError::TimedOut),       QDBusError::errorString(QDBusError::Disconnected),
        QDBusError::errorString(QDBusError::ServiceUnknown), QDBusError::errorString(QDBusError::NoServer),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
    };
    // A reply that is neither a return nor a named error tells nothing about the unit, so it
    // counts as no answer. Any other named error, such as org.freedesktop.DBus.Error.AccessDenied,
    // came from someone who did answer and counts as refused.
    if (reply.type() != QDBusMessage::ErrorMessage || name.isEmpty() || unanswered.contains(name))
        return ManagerSaid::noAnswer;
    return ManagerSaid::refused;
}

// The steady clock keeps the quiet period at its length when the wall clock is set.
qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The static initialiser runs once per process, even with several threads constructing managers.
// Elements are registered as well as their lists, since an array's signature is built from its
// element's.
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
    // The last dot counts, because unit names may contain others: "app-org.example.scope" gives
    // "scope" and then org.freedesktop.systemd1.Scope. Without a dot lastIndexOf gives -1, so the
    // whole name is taken as the type.
    const QString suffix = unit.mid(unit.lastIndexOf(QLatin1Char('.')) + 1);
    QString type = suffix;
    if (!type.isEmpty()) type[0] = type[0].toUpper();
    return QStringLiteral("org.freedesktop.systemd1.") + type;
}

UnitProperty property(const QString& name, const QVariant& value) { return UnitProperty{name, QDBusVariant(value)}; }

} // namespace

DBusSystemdUserManager::DBusSystemdUserManager(const QDBusConnection& bus, ManagerBounds bounds)
    : bus_(bus), bounds_(bounds) {
    registerTypes();
    // Post routines run when the QCoreApplication is destroyed. The static keeps the gate's
    // routine to one registration however many managers are made.
    static const bool gateCloses = [] {
        qAddPostRoutine(closeGate);
        return true;
    }();
    (void)gateCloses;
}

std::unique_ptr<DBusSystemdUserManager> DBusSystemdUserManager::connect() {
    return connect(QDBusConnection::sessionBus());
}

std::unique_ptr<DBusSystemdUserManager> DBusSystemdUserManager::connect(const QDBusConnection& bus, ManagerBounds bounds) {
    if (!bus.isConnected()) return nullptr;
    QDBusMessage ping = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                                                       QStringLiteral("Ping"));
    // An error reply counts like silence: the caller gets no manager. The ping has its own time
    // limit, and `bounds` applies only to the object's later calls.
    if (bus.call(ping, QDBus::Block, kPingTimeoutMs).type() != QDBusMessage::ReplyMessage) return nullptr;
    return std::make_unique<DBusSystemdUserManager>(bus, bounds);
}

QDBusMessage DBusSystemdUserManager::call(const QDBusMessage& message) const {
    // Both early exits return this error, which `saidBy` reads as noAnswer, so callers handle them
    // like a real timeout.
    const QDBusMessage unanswered = message.createErrorReply(QDBusError::NoReply, QStringLiteral("No answer"));
    // With the default bounds, a call sent at 50000 ms that times out at 52000 sets the limit to
    // 62000. A call at 55000 returns at once, and one at 62000 is sent again.
    if (steadyMs() < quietUntil_.load()) return unanswered;
    BusGate& g = gate();
    {
        // The check and the count share one lock hold; apart, the gate could close between them
        // and miss this call.
        std::lock_guard hold(g.lock);
        if (g.closing) return unanswered;
        ++g.inFlight;
    }
    // Blocks without the lock, so other threads can call meanwhile and `closeGate` can get in.
    const QDBusMessage reply = bus_.call(message, QDBus::Block, int(bounds_.answerWithin.count()));
    {
        std::lock_guard hold(g.lock);
        --g.inFlight;
    }
    g.idle.notify_all();
    // Only calls that were really sent reach this line, so replies made up during the quiet period
    // do not prolong it.
    if (saidBy(reply) == ManagerSaid::noAnswer) quietUntil_.store(steadyMs() + bounds_.quietAfterNoAnswer.count());
    return reply;
}

// Takes two steps, process id to object path and path to the unit's Id, as the path holds the name
// in escaped form. Every failure becomes nullopt, so a caller can't tell a process without a unit
// from a silent manager.
std::optional<QString> DBusSystemdUserManager::unitOfProcess(std::int32_t pid) const {
    QDBusMessage get = managerCall(QStringLiteral("GetUnitByPID"));
    // The method takes an unsigned id; a signed one would go out under another D-Bus type and not
    // match.
    get << uint(pid);
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
    QDBusMessage getId = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    getId << QStringLiteral("org.freedesktop.systemd1.Unit") << QStringLiteral("Id");
    const QDBusMessage id = call(getId);
    if (id.type() != QDBusMessage::ReplyMessage || id.arguments().isEmpty()) return std::nullopt;
    const QString name = id.arguments().first().value<QDBusVariant>().variant().toString();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

ManagerReply<std::vector<std::int32_t>> DBusSystemdUserManager::unitProcesses(const QString& unit) const {
    QDBusMessage get = managerCall(QStringLiteral("GetUnitProcesses"));
    get << unit;
    const QDBusMessage reply = call(get);
    if (const ManagerSaid said = saidBy(reply); said != ManagerSaid::done) return said;
    // A success without a value must not be returned as done, since the caller would then expect a
    // result. An empty list is different: it is a valid answer for a unit without processes.
    if (reply.arguments().isEmpty()) return ManagerSaid::refused;
    // a(sus): control group, process id, command line.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    std::vector<std::int32_t> pids;
    list.beginArray();
    while (!list.atEnd()) {
        QString group, command;
        uint pid = 0;
        list.beginStructure();
        // All three fields must be read in wire order to reach the end of the structure, though
        // only the id is kept.
        list >> group >> pid >> command;
        list.endStructure();
        pids.push_back(std::int32_t(pid));
    }
    list.endArray();
    return pids;
}

// The unit can go between the two calls. Then the second fails on an unknown object, which
// `saidBy` reports as noSuchUnit, just as when the first finds no unit.
ManagerReply<QVariant> DBusSystemdUserManager::unitProperty(const QString& unit, const QString& name) const {
    QDBusMessage getUnit = managerCall(QStringLiteral("GetUnit"));
    getUnit << unit;
    const QDBusMessage path = call(getUnit);
    if (const ManagerSaid said = saidBy(path); said != ManagerSaid::done) return said;
    if (path.arguments().isEmpty()) return ManagerSaid::refused;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path.arguments().first().value<QDBusObjectPath>().path(),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << typeInterface(unit) << name;
    const QDBusMessage reply = call(get);
    if (const ManagerSaid said = saidBy(reply); said != ManagerSaid::done) return said;
    if (reply.arguments().isEmpty()) return ManagerSaid::refused;
    // The Get reply wraps the property in a D-Bus variant, so one layer is taken off here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Hands the number on as reported. A unit with no weight set reports the largest 64-bit value,
// which callers must not take for a real weight.
ManagerReply<std::uint64_t> DBusSystemdUserManager::cpuWeight(const QString& unit) const {
    const ManagerReply<QVariant> value = unitProperty(unit, QStringLiteral("CPUWeight"));
    if (!value) return value.said;
    bool ok = false;
    const qulonglong weight = value->toULongLong(&ok);
    if (!ok) return ManagerSaid::refused;
    return std::uint64_t(weight);
}

std::optional<QString> DBusSystemdUserManager::slice(const QString& unit) const {
    const ManagerReply<QVariant> value = unitProperty(unit, QStringLiteral("Slice"));
    if (!value || value->toString().isEmpty()) return std::nullopt;
    return value->toString();
}

ManagerSaid DBusSystemdUserManager::setCPUWeight(const QString& unit, std::uint64_t weight) {
    QDBusMessage set = managerCall(QStringLiteral("SetUnitProperties"));
    // `true` makes the change a runtime one, which does not outlast a reboot. The cast to
    // qulonglong gives the D-Bus type the property has; std::uint64_t can be another C++ type to
    // Qt.
    set << unit << true
        << QVariant::fromValue(UnitProperties{property(QStringLiteral("CPUWeight"), QVariant::fromValue(qulonglong(weight)))});
    return saidBy(call(set));
}

// The reply to StartTransientUnit names a queued job, so done means the manager accepted the
// start, not that the process has already moved.
ManagerSaid DBusSystemdUserManager::startScope(const QString& scope, const QString& slice, std::int32_t pid,
                                               std::uint64_t weight) {
    QDBusMessage start = managerCall(QStringLiteral("StartTransientUnit"));
    const UnitProperties properties{
        property(QStringLiteral("Description"), QStringLiteral("Held back by Tavimo+")),
        property(QStringLiteral("Slice"), slice),
        property(QStringLiteral("PIDs"), QVariant::fromValue(QList<uint>{uint(pid)})),
        property(QStringLiteral("CPUWeight"), QVariant::fromValue(qulonglong(weight))),
    };
    // "fail" has the manager refuse the start if it conflicts with a job already queued, instead
    // of replacing that job. The empty auxiliary list still has to be sent, as it is part of the
    // method's signature.
    start << scope << QStringLiteral("fail") << QVariant::fromValue(properties) << QVariant::fromValue(AuxUnits{});
    return saidBy(call(start));
}

// Unlike `startScope`, this needs a unit that already exists. The single id travels as a
// one-element array because the method takes a list.
ManagerSaid DBusSystemdUserManager::attach(const QString& unit, std::int32_t pid) {
    QDBusMessage move = managerCall(QStringLiteral("AttachProcessesToUnit"));
    move << unit << QString() << QVariant::fromValue(QList<uint>{uint(pid)});
    return saidBy(call(move));
}

} // namespace tavimo
