/*
 * Answers the unit calls of a systemd manager over D-Bus from a map of made-up units, without
 * touching a real process. The constructor starts a thread, moves a handler to it and exports that
 * handler at the manager's path and below. Unless silenced, a message goes through handleMessage()
 * to answer(), which logs it, checks it, applies a failure set for its member, and otherwise calls
 * the method that reads or changes the units. The test's thread sets up units and failures and
 * reads the log through the owner's methods; one mutex guards this state for both threads.
 */
#include "support/SystemdManagerStandIn.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutexLocker>
#include <QUuid>

#include <algorithm>

namespace {

// One process of a unit as GetUnitProcesses gives it: (sus).
struct UnitProcess {
    QString group;
    uint pid = 0;
    QString command;
};

// The order of the fields makes the signature (sus), so the reader below has to take them in the
// same order. qDBusRegisterMetaType() needs both operators, though the replies here only write.
QDBusArgument& operator<<(QDBusArgument& out, const UnitProcess& p) {
    out.beginStructure();
    out << p.group << p.pid << p.command;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, UnitProcess& p) {
    in.beginStructure();
    in >> p.group >> p.pid >> p.command;
    in.endStructure();
    return in;
}

} // namespace

// The macro specialises a Qt template and so has to stand outside every named namespace; that is
// why UnitProcess is declared up here and not in tavimo::test.
Q_DECLARE_METATYPE(UnitProcess)

namespace tavimo::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
// Both the manager's own object and the root under which unitPath() places the units, so one
// registration of the subtree covers them all.
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kNoSuchUnit = QStringLiteral("org.freedesktop.systemd1.NoSuchUnit");

// The signature of a value carried in a variant, as it went over the bus.
QString innerSignature(const QDBusVariant& value) {
    // QtDBus hands over simple values as plain Qt types and leaves other containers packed in a
    // QDBusArgument, so the signature has two sources: a 64-bit weight gives "t" by its type, a
    // list of process ids gives "au" from the argument itself.
    const QVariant v = value.variant();
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) return v.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(v.metaType()));
}

// The type interface of a unit ("org.freedesktop.systemd1.Scope" for a scope).
QString typeInterface(const QString& unit) {
    // "app-1.scope" gives "Scope". Without a dot lastIndexOf() is -1 and the whole name is taken;
    // a name that ends in a dot leaves an empty type, which has no first letter to raise.
    QString type = unit.mid(unit.lastIndexOf(QLatin1Char('.')) + 1);
    if (!type.isEmpty()) type[0] = type[0].toUpper();
    return QStringLiteral("org.freedesktop.systemd1.") + type;
}

QString weightText(std::uint64_t weight) {
    return weight == UINT64_MAX ? QStringLiteral("[not set]") : QString::number(weight);
}

} // namespace

// Lives on the owner's thread and gets its messages there, so a test can make a blocking call from
// its own thread and still be answered. Apart from the job counter it holds no state: units,
// failures and the log are reached through the owner.
class SystemdManagerHandler final : public QDBusVirtualObject {
public:
    explicit SystemdManagerHandler(SystemdManagerStandIn& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        {
            // answer() takes the same mutex, so this lock ends before that call.
            QMutexLocker lock(&owner_.mutex_);
            if (owner_.silent_) {
                owner_.calls_ << message.member() + QStringLiteral(" (not answered)");
                // True without a reply: false would make QtDBus send an error of its own, while
                // the caller is meant to wait until its own time-out.
                return true;
            }
        }
        const QDBusMessage reply = answer(message);
        connection.send(reply);
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& m) {
        // Held until the reply is built. The methods called from here therefore use the units
        // without locking, and the test's thread cannot see a change half made.
        QMutexLocker lock(&owner_.mutex_);
        const QString member = m.member();
        const QString signature = m.signature();
        // A log line is the member, its signature and the arguments, such as "GetUnit(s)
        // app.scope". Refused calls are logged too, some without their arguments.
        QString line = member + QLatin1Char('(') + signature + QLatin1Char(')');
        const auto record = [&](const QString& detail) { owner_.calls_ << line + (detail.isEmpty() ? QString() : QLatin1Char(' ') + detail); };
        const auto error = [&](const QString& name, const QString& text) { return m.createErrorReply(name, text); };

        // Property reads are addressed to a unit's path, so they are handled before the check that
        // insists on the manager's path. They return before the failures are looked up, so
        // failWith() does not affect them. Members other than Get are refused.
        if (m.interface() == kProperties) {
            if (member != QLatin1String("Get") || signature != QLatin1String("ss")) {
                record({});
                return error(kInvalidArgs, QStringLiteral("Invalid arguments"));
            }
            const QString interface = m.arguments().at(0).toString();
            const QString name = m.arguments().at(1).toString();
            record(m.path() + QLatin1Char(' ') + interface + QLatin1Char(' ') + name);
            return getProperty(m, interface, name);
        }
        if (m.path() != kPath || m.interface() != kManager) {
            record(m.path() + QLatin1Char(' ') + m.interface());
            return error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("Unknown method"));
        }
        // The exact signature each method accepts. Since a mismatch is refused before dispatch,
        // the methods below can index and convert their arguments without checking; a new method
        // needs an entry here as well as a branch at the end of answer().
        static const std::map<QString, QString> signatures = {
            {QStringLiteral("GetUnit"), QStringLiteral("s")},
            {QStringLiteral("GetUnitByPID"), QStringLiteral("u")},
            {QStringLiteral("GetUnitProcesses"), QStringLiteral("s")},
            {QStringLiteral("SetUnitProperties"), QStringLiteral("sba(sv)")},
            {QStringLiteral("StartTransientUnit"), QStringLiteral("ssa(sv)a(sa(sv))")},
            {QStringLiteral("AttachProcessesToUnit"), QStringLiteral("ssau")},
        };
        const auto known = signatures.find(member);
        if (known == signatures.end()) {
            record({});
            return error(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                         QStringLiteral("Unknown method %1 or interface %2.").arg(member, kManager));
        }
        if (signature != known->second) {
            record({});
            return error(kInvalidArgs, QStringLiteral("Invalid arguments '%1' to call %2.%3(), expecting '%4'.")
                                           .arg(signature, kManager, member, known->second));
        }
        // Looked up only after the signature check, so a malformed call still gets its own error.
        // A failure set for a member returns before dispatch and leaves the units as they were.
        if (const auto failure = owner_.failures_.find(member); failure != owner_.failures_.end()) {
            record(describe(m));
            return error(failure->second.first, failure->second.second);
        }
        record(describe(m));
        if (member == QLatin1String("GetUnit")) return getUnit(m);
        if (member == QLatin1String("GetUnitByPID")) return getUnitByPID(m);
        if (member == QLatin1String("GetUnitProcesses")) return getUnitProcesses(m);
        if (member == QLatin1String("SetUnitProperties")) return setUnitProperties(m);
        if (member == QLatin1String("StartTransientUnit")) return startTransientUnit(m);
        return attachProcesses(m);
    }

    // The arguments as one line; property lists as NAME:SIGNATURE=VALUE.
    static QString describe(const QDBusMessage& m) {
        // For SetUnitProperties with a weight of 50 this gives: app.scope true [CPUWeight:t=50].
        // Empty text is shown as a pair of quotes, so that an argument does not vanish from the
        // line.
        QStringList parts;
        for (const QVariant& a : m.arguments()) {
            if (a.metaType() == QMetaType::fromType<QDBusArgument>()) {
                const QDBusArgument arg = a.value<QDBusArgument>();
                if (arg.currentSignature() == QLatin1String("a(sv)")) {
                    QStringList props;
                    for (const auto& [name, value] : properties(arg)) props << name + QLatin1Char(':') + innerSignature(value) + QLatin1Char('=') + valueText(value);
                    parts << QLatin1Char('[') + props.join(QLatin1Char(' ')) + QLatin1Char(']');
                } else if (arg.currentSignature() == QLatin1String("au")) {
                    QStringList pids;
                    for (uint pid : qdbus_cast<QList<uint>>(arg)) pids << QString::number(pid);
                    parts << QLatin1Char('[') + pids.join(QLatin1Char(' ')) + QLatin1Char(']');
                } else {
                    parts << (isEmptyArray(arg) ? QStringLiteral("[]") : QStringLiteral("[…]"));
                }
            } else if (a.metaType() == QMetaType::fromType<bool>()) {
                parts << (a.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            } else if (a.toString().isEmpty()) {
                parts << QStringLiteral("\"\"");
            } else {
                parts << a.toString();
            }
        }
        return parts.join(QLatin1Char(' '));
    }

    static bool isEmptyArray(const QDBusArgument& arg) {
        arg.beginArray();
        const bool empty = arg.atEnd();
        return empty;
    }

    // Unpacks an a(sv) array into pairs in the order sent, repeated names included; an empty array
    // gives an empty list.
    static std::vector<std::pair<QString, QDBusVariant>> properties(const QDBusArgument& arg) {
        std::vector<std::pair<QString, QDBusVariant>> list;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString name;
            QDBusVariant value;
            arg.beginStructure();
            arg >> name >> value;
            arg.endStructure();
            list.emplace_back(name, value);
        }
        arg.endArray();
        return list;
    }

    static QString valueText(const QDBusVariant& value) {
        const QVariant v = value.variant();
        if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            // Only lists of process ids are spelled out, as in 12,13; other containers are
            // shortened to an ellipsis.
            if (arg.currentSignature() != QLatin1String("au")) return QStringLiteral("…");
            QStringList pids;
            for (uint pid : qdbus_cast<QList<uint>>(arg)) pids << QString::number(pid);
            return pids.join(QLatin1Char(','));
        }
        if (v.metaType() == QMetaType::fromType<qulonglong>()) return weightText(v.toULongLong());
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    }

    // Null for an unknown name. The pointer leads into the owner's map, so it may be used only
    // while answer() holds the lock.
    SystemdManagerStandIn::Unit* find(const QString& name) {
        const auto it = owner_.units_.find(name);
        return it == owner_.units_.end() ? nullptr : &it->second;
    }

    QDBusMessage noSuchUnit(const QDBusMessage& m, const QString& name) {
        return m.createErrorReply(kNoSuchUnit, QStringLiteral("Unit %1 not loaded.").arg(name));
    }

    QDBusMessage pathReply(const QDBusMessage& m, const QString& path) {
        return m.createReply(QVariant::fromValue(QDBusObjectPath(path)));
    }

    QDBusMessage getUnit(const QDBusMessage& m) {
        const QString name = m.arguments().at(0).toString();
        if (!find(name)) return noSuchUnit(m, name);
        return pathReply(m, SystemdManagerStandIn::unitPath(name));
    }

    QDBusMessage getUnitByPID(const QDBusMessage& m) {
        // Ids travel unsigned but are stored signed, hence the cast in the search. A unit without
        // processes can't match.
        const uint pid = m.arguments().at(0).toUInt();
        for (const auto& [name, unit] : owner_.units_)
            if (std::find(unit.pids.begin(), unit.pids.end(), std::int32_t(pid)) != unit.pids.end())
                return pathReply(m, SystemdManagerStandIn::unitPath(name));
        return m.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoUnitForPID"),
                                  QStringLiteral("PID %1 does not belong to any loaded unit.").arg(pid));
    }

    QDBusMessage getUnitProcesses(const QDBusMessage& m) {
        const QString name = m.arguments().at(0).toString();
        const SystemdManagerStandIn::Unit* unit = find(name);
        if (!unit) return noSuchUnit(m, name);
        // The group path is put together from the unit's slice and name: slice app.slice and unit
        // x.scope give /user.slice/app.slice/x.scope. Each process gets the same command, and a
        // unit without processes gives an empty list, not an error.
        QList<UnitProcess> list;
        for (std::int32_t pid : unit->pids)
            list << UnitProcess{QStringLiteral("/user.slice/") + unit->slice + QLatin1Char('/') + name, uint(pid),
                                QStringLiteral("/usr/bin/app")};
        return m.createReply(QVariant::fromValue(list));
    }

    // CPUWeight as systemd takes it: 1 to 10000, or "not set".
    static bool weightOK(std::uint64_t w) { return w == UINT64_MAX || (w >= 1 && w <= 10000); }

    QDBusMessage setUnitProperties(const QDBusMessage& m) {
        const QString name = m.arguments().at(0).toString();
        SystemdManagerStandIn::Unit* unit = find(name);
        if (!unit) return noSuchUnit(m, name);
        for (const auto& [property, value] : properties(m.arguments().at(2).value<QDBusArgument>())) {
            // Other properties are accepted without effect, and the call still succeeds.
            if (property != QLatin1String("CPUWeight")) continue;
            if (innerSignature(value) != QLatin1String("t"))
                return m.createErrorReply(kInvalidArgs, QStringLiteral("Bus message property CPUWeight has wrong type"));
            const std::uint64_t weight = value.variant().toULongLong();
            // 0 and 10001 are refused; 1, 10000 and the "not set" value are stored. The type was
            // checked first because toULongLong() would also convert other types.
            if (!weightOK(weight))
                return m.createErrorReply(kInvalidArgs, QStringLiteral("Value specified in CPUWeight is out of range"));
            unit->cpuWeight = weight;
        }
        return m.createReply();
    }

    // Takes the ids out of every unit, the target included, before adding them to the target. A
    // process thus leaves its old unit, and one already in the target is not listed twice by being
    // attached again. The target must exist, since indexing the map would otherwise create it.
    void movePids(const std::vector<std::int32_t>& pids, const QString& to) {
        for (auto& [name, unit] : owner_.units_)
            for (std::int32_t pid : pids) std::erase(unit.pids, pid);
        for (std::int32_t pid : pids) owner_.units_[to].pids.push_back(pid);
    }

    QDBusMessage startTransientUnit(const QDBusMessage& m) {
        const QString name = m.arguments().at(0).toString();
        if (find(name))
            return m.createErrorReply(QStringLiteral("org.freedesktop.systemd1.UnitExists"),
                                      QStringLiteral("Unit %1 was already loaded or has a fragment file.").arg(name));
        if (!name.endsWith(QLatin1String(".scope")))
            return m.createErrorReply(kInvalidArgs, QStringLiteral("Unit type not supported for transient units"));
        // The request is read into locals and checked in full before the map is touched, so a
        // refused one leaves no unit behind and moves no process. Unlike SetUnitProperties, an
        // unknown property is an error here.
        SystemdManagerStandIn::Unit unit;
        unit.transient = true;
        std::vector<std::int32_t> pids;
        for (const auto& [property, value] : properties(m.arguments().at(2).value<QDBusArgument>())) {
            const QString sig = innerSignature(value);
            if (property == QLatin1String("PIDs")) {
                if (sig != QLatin1String("au")) return m.createErrorReply(kInvalidArgs, QStringLiteral("PIDs has wrong type"));
                for (uint pid : qdbus_cast<QList<uint>>(value.variant().value<QDBusArgument>())) pids.push_back(std::int32_t(pid));
            } else if (property == QLatin1String("CPUWeight")) {
                if (sig != QLatin1String("t") || !weightOK(value.variant().toULongLong()))
                    return m.createErrorReply(kInvalidArgs, QStringLiteral("Invalid CPUWeight"));
                unit.cpuWeight = value.variant().toULongLong();
            } else if (property == QLatin1String("Slice")) {
                if (sig != QLatin1String("s")) return m.createErrorReply(kInvalidArgs, QStringLiteral("Slice has wrong type"));
                unit.slice = value.variant().toString();
            } else if (property == QLatin1String("Description")) {
                if (sig != QLatin1String("s"))
                    return m.createErrorReply(kInvalidArgs, QStringLiteral("Description has wrong type"));
            } else {
                return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                          QStringLiteral("Cannot set property %1, or unknown property.").arg(property));
            }
        }
        // Reached both when PIDs is absent and when its list is empty.
        if (pids.empty())
            return m.createErrorReply(kInvalidArgs, QStringLiteral("No PIDs specified."));
        // Stored before the processes are moved: movePids() adds them to the map's entry, and
        // storing the unit afterwards would overwrite that list with an empty one.
        owner_.units_[name] = unit;
        movePids(pids, name);
        // Only successful starts take a number, so the first gives job/1. The unit is already in
        // place when the reply goes out.
        return pathReply(m, QStringLiteral("/org/freedesktop/systemd1/job/%1").arg(++jobs_));
    }

    QDBusMessage attachProcesses(const QDBusMessage& m) {
        const QString name = m.arguments().at(0).toString();
        const SystemdManagerStandIn::Unit* unit = find(name);
        if (!unit) return noSuchUnit(m, name);
        // Only a unit marked as delegated takes processes this way. Units made by
        // startTransientUnit() don't set that mark, so a test adds such a unit with addUnit().
        if (!unit->delegate)
            return m.createErrorReply(kInvalidArgs, QStringLiteral("Process migration not available on non-delegated units."));
        std::vector<std::int32_t> pids;
        for (uint pid : qdbus_cast<QList<uint>>(m.arguments().at(2).value<QDBusArgument>())) pids.push_back(std::int32_t(pid));
        movePids(pids, name);
        return m.createReply();
    }

    QDBusMessage getProperty(const QDBusMessage& m, const QString& interface, const QString& property) {
        QString name;
        // Finds the unit by escaping each name and comparing paths, so no reverse of unitPath() is
        // needed.
        for (const auto& [unitName, unit] : owner_.units_)
            if (SystemdManagerStandIn::unitPath(unitName) == m.path()) name = unitName;
        if (name.isEmpty())
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                      QStringLiteral("Unknown object '%1'.").arg(m.path()));
        const SystemdManagerStandIn::Unit& unit = owner_.units_.at(name);
        // Get returns a variant, so the value is wrapped in a QDBusVariant; a bare value would
        // give the reply another signature.
        const auto variant = [&](const QVariant& v) { return m.createReply(QVariant::fromValue(QDBusVariant(v))); };
        if (interface == kUnitInterface) {
            if (property == QLatin1String("Id")) return variant(name);
        } else if (interface == typeInterface(name)) {
            // The cast makes the value travel as "t", whichever integer type std::uint64_t is on
            // the platform.
            if (property == QLatin1String("CPUWeight")) return variant(QVariant::fromValue(qulonglong(unit.cpuWeight)));
            if (property == QLatin1String("Slice")) return variant(unit.slice);
        } else {
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                      QStringLiteral("Unknown interface %1.").arg(interface));
        }
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                  QStringLiteral("Unknown property %1.").arg(property));
    }

    SystemdManagerStandIn& owner_;
    int jobs_ = 0;
};

SystemdManagerStandIn::SystemdManagerStandIn(const QString& address)
    : connectionName_(QStringLiteral("systemd-stand-in-") + QUuid::createUuid().toString(QUuid::Id128)) {
    // Without these registrations QtDBus could not marshal the list that getUnitProcesses()
    // returns.
    qDBusRegisterMetaType<UnitProcess>();
    qDBusRegisterMetaType<QList<UnitProcess>>();
    handler_ = std::make_unique<SystemdManagerHandler>(*this);
    handler_->moveToThread(&thread_);
    // The event loop has to run before the blocking call below, which waits for that thread to
    // carry it out. The wait also lets the lambda capture locals by reference.
    thread_.start();
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
    // Registered from its own thread, where the bus's helpers for it must live.
    QMetaObject::invokeMethod(
        handler_.get(),
        [&] {
            // The object is exported before the name is claimed, so a client that sees the name
            // finds the object. A failed connection, export or claim leaves this false.
            up_ = bus.isConnected() && bus.registerVirtualObject(kPath, handler_.get(), QDBusConnection::SubPath) &&
                  bus.registerService(kService);
        },
        Qt::BlockingQueuedConnection);
}

SystemdManagerStandIn::~SystemdManagerStandIn() {
    {
        // The scope drops this reference to the connection before it is closed by name.
        QDBusConnection bus(connectionName_);
        bus.unregisterService(kService);
        bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    // Stopped only after the connection is closed, and waited for, so that the handler is not
    // destroyed while its thread still runs.
    thread_.quit();
    thread_.wait();
}

void SystemdManagerStandIn::addUnit(const QString& name, Unit unit) {
    QMutexLocker lock(&mutex_);
    // Replaces a unit of the same name whole, its process list included.
    units_[name] = std::move(unit);
}

std::optional<SystemdManagerStandIn::Unit> SystemdManagerStandIn::unit(const QString& name) const {
    QMutexLocker lock(&mutex_);
    const auto it = units_.find(name);
    if (it == units_.end()) return std::nullopt;
    // A copy, which the caller can read without the lock while calls go on changing the unit.
    return it->second;
}

void SystemdManagerStandIn::failWith(const QString& member, const QString& errorName, const QString& text) {
    QMutexLocker lock(&mutex_);
    // Stays in force for each later call of the member; setting it again replaces the error.
    failures_[member] = {errorName, text};
}

void SystemdManagerStandIn::setSilent(bool silent) {
    QMutexLocker lock(&mutex_);
    // Messages that came in while silent are not answered later.
    silent_ = silent;
}

QStringList SystemdManagerStandIn::calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
}

void SystemdManagerStandIn::clearCalls() {
    QMutexLocker lock(&mutex_);
    // Clears the log only; units and failures stay.
    calls_.clear();
}

// Escapes a name as systemd does for object paths: "app.scope" ends in app_2escope. A digit is
// escaped only in first place, so "1a.scope" gives _31a_2escope. An underscore is escaped too, so
// it cannot be mistaken for the start of an escape.
QString SystemdManagerStandIn::unitPath(const QString& name) {
    QString path = QStringLiteral("/org/freedesktop/systemd1/unit/");
    // Works on UTF-8 bytes, so a letter outside ASCII becomes several escapes.
    const QByteArray bytes = name.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
        if (plain) path += QLatin1Char(c);
        else path += QStringLiteral("_%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return path;
}

} // namespace tavimo::test
