/*
 * Restarts the app through a detached shell that outlives this process.
 */
#include "update/Relaunch.h"

#include "platform/StartingLimits.h"

#include <QCoreApplication>
#include <QProcess>

namespace tavimo {

bool startRelaunchShell(const QString& app, const QString& delay, QString* error) {
    // The pause gives the quitting app time to go, and `exec` makes the launcher take the shell's
    // place; a `delay` of 1.5 gives "sleep 1.5; exec ...".
    const QString line = QStringLiteral("sleep ") + delay + QStringLiteral("; exec \"$0/bin/tavimo\"");
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments({QStringLiteral("-c"), line, app});
    if (startDetachedWithStartingLimits(shell)) return true;
    if (error) *error = shell.errorString();
    return false;
}

void relaunch(const QString& app) {
    startRelaunchShell(app);
    QCoreApplication::quit();
}

} // namespace tavimo
