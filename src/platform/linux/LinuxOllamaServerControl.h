#pragma once

#include "platform/OllamaServerControl.h"

#include <QHash>
#include <QMutex>

namespace tavimo {

class CommandRunner;

// How the Ollama server runs on Linux, and where its launch environment lives:
// - a systemd user service: a drop-in in the user's unit folder, restarted with
//   `systemctl --user`, no password;
// - the system-wide service the usual install creates: a drop-in under /etc, written
//   together with the restart in one administrator prompt (until then the new values
//   are held here; a dismissed prompt drops them);
// - a server started by hand (`ollama serve`): its live environment is read from /proc,
//   but it cannot be reconfigured or restarted from here;
// - none at all.
class LinuxOllamaServerControl final : public OllamaServerControl {
public:
    enum class Mode { userService, systemService, byHand, none };

    // `runner` runs systemctl, pgrep and the administrator prompt; `home` is the
    // user's home folder; `root` prefixes /usr, /etc and /proc (tests).
    explicit LinuxOllamaServerControl(CommandRunner& runner, QString home = {}, QString root = {});

    bool isInstalled() override;
    bool canWriteEnvironment() override;
    bool setEnvironment(const QList<Variable>& variables) override;
    QStringList readEnvironment(const QStringList& names) override;
    bool isAppRunning() override;
    RestartOutcome restart() override;
    HandRestart handRestart() const override { return HandRestart::shellLine; }

    Mode mode();

    // The drop-in that sets and unsets `variables`; none when a name or value is not
    // one this app writes, so nothing unexpected reaches a unit file or a shell line.
    static std::optional<QString> dropIn(const QList<Variable>& variables);
    static bool isWritable(const Variable& variable);
    // The "Environment=" and "UnsetEnvironment=" lines of `systemctl show`, as the
    // environment the service starts with.
    static QHash<QString, QString> parseShow(const QString& output);
    // NUL-separated NAME=value pairs, as in /proc/<pid>/environ.
    static QHash<QString, QString> parseEnviron(const QByteArray& bytes);

    QString userDropInPath() const;
    QString systemDropInPath() const;

private:
    QHash<QString, QString> serviceEnvironment(bool user);
    std::optional<qint64> handStartedPID();
    bool isActive(bool user);

    CommandRunner& runner_;
    QString home_;
    QString root_;
    QMutex mutex_;
    // The system service's values chosen but not yet written (they need the prompt).
    std::optional<QList<Variable>> pending_;
};

} // namespace tavimo
