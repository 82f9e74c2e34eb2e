/*
 * Turns D-Bus signals into calls of the screenSaver, displaysAsleep and sessionActive handlers.
 * The constructor subscribes to screen saver and display signals on the session bus, then looks up
 * the login session on the system bus without blocking. Once its path is known, watchSession
 * subscribes to that session's property changes. Property signals pass through changedProperty,
 * which picks out the one value of interest. A bus that cannot be reached only removes its own
 * notices, and a handler left empty is skipped.
 */
#include "platform/linux/LinuxScreenWatch.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <unistd.h>

namespace tavimo {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// Serves as the service name when subscribing and as the interface name when displayConfigChanged
// checks a signal.
const QString displayConfigService = QStringLiteral("org.gnome.Mutter.DisplayConfig");

} // namespace

std::unique_ptr<ScreenWatch> ScreenWatch::start(Handlers handlers, QObject* context) {
    return std::make_unique<LinuxScreenWatch>(std::move(handlers), context);
}

// The QObject base gets no parent because the unique_ptr from start() owns this object; a parent
// would delete it as well.
LinuxScreenWatch::LinuxScreenWatch(Handlers handlers, QObject* parent)
    : QObject(nullptr), handlers_(std::move(handlers)) {
    // The handlers may refer to the context, so they are emptied when it is destroyed; signals
    // that arrive later then do nothing.
    if (parent) connect(parent, &QObject::destroyed, this, [this] { handlers_ = {}; });

    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // The empty service name accepts the signal from whichever program sends it on this path.
        // A desktop that emits both this and the GNOME signal calls the handler once for each.
        session.connect({}, QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        session.connect({}, QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        session.connect(displayConfigService, QStringLiteral("/org/gnome/Mutter/DisplayConfig"), propertiesInterface,
                        QStringLiteral("PropertiesChanged"), this,
                        SLOT(displayConfigChanged(QString, QVariantMap, QStringList)));
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit number, and D-Bus matches argument types exactly, so the
    // cast is needed.
    call << quint32(getpid());
    // The watcher is a child of this object, so destroying the object drops the pending call and
    // its callback cannot run afterwards. The call gives up after 2000 ms.
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The watcher is still emitting its signal here, so it is deleted later from the event
        // loop; its reply stays readable until then.
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError()) {
            watchSession(reply.value().path());
            return;
        }
        // Started outside the login session (a service, say): the session named by
        // the environment is the user's, if there is one.
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (id.isEmpty()) return;
        QDBusMessage byId = QDBusMessage::createMethodCall(login1Service, QStringLiteral("/org/freedesktop/login1"),
                                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                                           QStringLiteral("GetSession"));
        byId << id;
        auto* second = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(byId, 2000), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w2) {
            w2->deleteLater();
            QDBusPendingReply<QDBusObjectPath> r = *w2;
            // If this second lookup fails too, no session is watched and sessionActive is never
            // called.
            if (!r.isError()) watchSession(r.value().path());
        });
    });
}

// Mode 0 means awake and 1 to 3 asleep. Another value, such as -1 or 4, gives none, so
// displayConfigChanged calls no handler rather than guess.
std::optional<bool> LinuxScreenWatch::displaysAsleepForPowerSaveMode(int mode) {
    if (mode == 0) return false;
    if (mode >= 1 && mode <= 3) return true;
    return std::nullopt;
}

// One object can report changes for several interfaces through the same signal, so the interface
// is compared before the map is searched. None means another interface or a property not among the
// changed values.
std::optional<QVariant> LinuxScreenWatch::changedProperty(const QString& signalInterface, const QVariantMap& changed,
                                                          const QString& interface, const QString& property) {
    if (signalInterface != interface) return std::nullopt;
    const auto it = changed.find(property);
    if (it == changed.end()) return std::nullopt;
    QVariant v = it.value();
    // A value in the map may still be wrapped in a QDBusVariant; without unwrapping, the callers'
    // number and type checks would fail.
    if (v.userType() == qMetaTypeId<QDBusVariant>()) v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

void LinuxScreenWatch::screenSaverActiveChanged(bool active) {
    if (handlers_.screenSaver) handlers_.screenSaver(active);
}

void LinuxScreenWatch::displayConfigChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    const auto mode = changedProperty(interface, changed, displayConfigService, QStringLiteral("PowerSaveMode"));
    if (!mode) return;
    bool ok = false;
    const int value = mode->toInt(&ok);
    // A value that does not convert to a number would otherwise read as 0, which means awake.
    if (!ok) return;
    if (const auto asleep = displaysAsleepForPowerSaveMode(value); asleep && handlers_.displaysAsleep)
        handlers_.displaysAsleep(*asleep);
}

// The signal either carries the new value or only names the property as invalidated, in which case
// the value has to be asked for. A carried value ends the matter, even when it is not a boolean.
void LinuxScreenWatch::sessionChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList& invalidated) {
    if (const auto active = changedProperty(interface, changed, sessionInterface, QStringLiteral("Active"))) {
        if (active->typeId() == QMetaType::Bool && handlers_.sessionActive) handlers_.sessionActive(active->toBool());
        return;
    }
    // The interface is checked again because changedProperty also returns none for a foreign
    // interface, which may have an "Active" of its own.
    if (interface == sessionInterface && invalidated.contains(QStringLiteral("Active"))) readSessionActive();
}

// Only subscribes: the current state is not read, so sessionActive is first called after a change.
// The path is kept for readSessionActive to ask the same object.
void LinuxScreenWatch::watchSession(const QString& path) {
    if (path.isEmpty()) return;
    sessionPath_ = path;
    QDBusConnection::systemBus().connect(login1Service, path, propertiesInterface, QStringLiteral("PropertiesChanged"),
                                         this, SLOT(sessionChanged(QString, QVariantMap, QStringList)));
}

// Needs the path set by watchSession. The answer arrives later through the event loop; on an error
// or a value that is not a boolean, the handler is not called.
void LinuxScreenWatch::readSessionActive() {
    QDBusMessage get = QDBusMessage::createMethodCall(login1Service, sessionPath_, propertiesInterface,
                                                      QStringLiteral("Get"));
    get << sessionInterface << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) return;
        const QVariant v = reply.value().variant();
        if (v.typeId() == QMetaType::Bool && handlers_.sessionActive) handlers_.sessionActive(v.toBool());
    });
}

} // namespace tavimo
