#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <optional>

#include <unistd.h>

namespace tavimo::test {

// Why a step cannot run in a mount namespace of its own here, or nothing where it can.
// Only root may mount, even there; and a private namespace needs the root folder to be a
// mount point, which it is not in a chroot or most containers. Asked of the system once
// per run, with the same command the tests use.
inline std::optional<QString> privateMountNamespaceMissing() {
    static const std::optional<QString> why = []() -> std::optional<QString> {
        if (::geteuid() != 0) return QStringLiteral("only root may mount, even in a namespace of its own");
        const QString unshare = QStringLiteral("/usr/bin/unshare");
        if (!QFileInfo(unshare).isExecutable()) return QStringLiteral("%1 is missing (util-linux)").arg(unshare);
        QProcess probe;
        probe.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                              QStringLiteral("/bin/true")});
        if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return QStringLiteral("no mount namespace of its own here (%1)")
                .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
        return std::nullopt;
    }();
    return why;
}

} // namespace tavimo::test
