#include "update/Relaunch.h"

#include <QCoreApplication>
#include <QProcess>

namespace tavimo {

bool startRelaunchShell(const QString& app, const QString& delay) {
    const QString line = QStringLiteral("sleep ") + delay + QStringLiteral("; exec \"$0/bin/tavimo\"");
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line, app});
}

void relaunch(const QString& app) {
    startRelaunchShell(app);
    QCoreApplication::quit();
}

} // namespace tavimo
