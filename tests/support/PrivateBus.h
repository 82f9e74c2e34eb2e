#pragma once

#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace tavimo::test {

// A message bus of the test's own, so no desktop's services answer and the test
// needs no session or system bus. With `services` the bus can start the machine's
// session services on demand (as a session bus does), in ENVIRONMENT; without, only
// the test's own connections are on it. `up` is false when dbus-daemon is missing.
class PrivateBus {
public:
    explicit PrivateBus(bool services = false,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) return;
        QString config = QStringLiteral("--session");
        if (!services) {
            config = QStringLiteral("--config-file=") + dir_.write(QStringLiteral("bus.conf"), QStringLiteral(R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>)").arg(dir_.path()).toUtf8());
        }
        daemon_.setProcessEnvironment(environment);
        daemon_.start(program, {config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        watch();
    }
    ~PrivateBus() {
        if (monitor_.state() != QProcess::NotRunning) {
            // Its last messages come out as it ends.
            monitor_.terminate();
            monitor_.waitForFinished(2000);
            QFile out(qEnvironmentVariable("TAVIMO_TEST_BUS_MONITOR"));
            if (out.open(QIODevice::Append)) out.write(monitor_.readAll());
        }
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        if (!daemon_.waitForFinished(2000)) daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool up() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // A connection of its own under NAME, closed with the bus.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    // A call on the connection NAME answered by the bus: the bus handles each
    // connection's messages in order, so the match rules it asked for before are in place.
    void roundTrip(const QString& name) {
        QDBusConnection::connectToBus(address_, name)
            .call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                 QStringLiteral("/org/freedesktop/DBus"),
                                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

private:
    // With TAVIMO_TEST_BUS_MONITOR=FILE, what goes over the bus is added to FILE as
    // dbus-monitor shows it: a transcript of a test's calls for a person to read.
    void watch() {
        const QString file = qEnvironmentVariable("TAVIMO_TEST_BUS_MONITOR");
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
        if (file.isEmpty() || program.isEmpty() || address_.isEmpty()) return;
        monitor_.start(program, {QStringLiteral("--address"), address_});
        // It writes once it watches (the bus's NameAcquired); nothing before is missed.
        if (monitor_.waitForStarted(5000)) monitor_.waitForReadyRead(5000);
    }

    QProcess monitor_;
    TempDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace tavimo::test
