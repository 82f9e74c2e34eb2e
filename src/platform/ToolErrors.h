#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QProcess;

namespace tavimo {

// What the programs the app starts write to their error output goes to the app's log,
// a line at a time under the program's name, never straight to the terminal the app
// was started from.
class ToolErrorLines {
public:
    explicit ToolErrorLines(const QString& program);
    // Logs each whole line of `bytes`, keeping an unfinished last line for later.
    void add(QByteArrayView bytes);
    // Logs what is left once the program's error output has ended.
    void finish();

private:
    QString name_;
    QByteArray pending_;
};

// The tool lines' way out of the app: `sink` takes them, and every other message of the
// app goes on where it went before. The app sends them to the system log (the journal
// where one runs), so a terminal the app was started from never shows them.
using ToolLineSink = void (*)(QtMsgType type, const QString& line);
void routeToolLines(ToolLineSink sink);
void sendToolLinesToSystemLog();

// A tool run that needs the user's session bus (systemctl --user, busctl --user, gdbus
// on the session bus, a gsettings or dconf write or watch); reading a setting needs none.
bool needsUserBus(const QString& program, const QStringList& arguments);
// A session bus is named in $DBUS_SESSION_BUS_ADDRESS or listens at $XDG_RUNTIME_DIR/bus.
bool userBusPresent();
// False, with a log line, for a tool that needs a user bus where there is none: started
// anyway it would only complain and fail.
bool toolMayStart(const QString& program, const QStringList& arguments);

// Readies `process` (its program and arguments set) to start as the app starts every
// program: with the limits the app was started with and its error output logged.
// False when the tool may not start here.
bool prepareTool(QProcess& process);

// Readies `process` to start as a program the app opens for the user, which is the
// user's from then on: with the limits the app was started with, in a session of its
// own, its standard streams on the null device, so no pipe of the app's decides when it
// or a program it starts ends. False when it may not start here.
bool prepareUserProgram(QProcess& process);

} // namespace tavimo
