/*
 * Finds, configures and restarts the Ollama app. Variables go to launchd, which hands them to apps
 * started afterwards, so a running Ollama sees a change only once it is restarted.
 * setEnvironment() reports true whatever launchctl did; readEnvironment() shows what took hold.
 */
#include "platform/macos/LaunchctlOllamaServerControl.h"

#include "platform/CommandRunner.h"

#include <QFileInfo>

namespace tavimo::macos {

namespace {

const QString launchctl = QStringLiteral("/bin/launchctl");

} // namespace

LaunchctlOllamaServerControl::LaunchctlOllamaServerControl(CommandRunner& runner, OllamaWorkspace& workspace,
                                                           std::function<void(int)> sleepMs,
                                                           QString home, QString root)
    : runner_(runner), workspace_(workspace), sleepMs_(std::move(sleepMs)), home_(std::move(home)), root_(std::move(root)) {}

bool LaunchctlOllamaServerControl::isInstalled() {
    const QStringList paths{root_ + QStringLiteral("/Applications/Ollama.app"),
                            root_ + home_ + QStringLiteral("/Applications/Ollama.app"),
                            root_ + QStringLiteral("/usr/local/bin/ollama"),
                            root_ + QStringLiteral("/opt/homebrew/bin/ollama")};
    for (const QString& path : paths)
        if (QFileInfo::exists(path)) return true;
    return false;
}

QStringList LaunchctlOllamaServerControl::launchctlArguments(const Variable& v) {
    // An empty but present value is still set; only an absent one removes the variable.
    if (v.value) return {QStringLiteral("setenv"), v.name, *v.value};
    return {QStringLiteral("unsetenv"), v.name};
}

bool LaunchctlOllamaServerControl::setEnvironment(const QList<Variable>& variables) {
    // No shell: each value is one argument. Exit status and output tell nothing the read-back won't.
    for (const Variable& v : variables) runner_.runProcess(launchctl, launchctlArguments(v));
    return true;
}

QStringList LaunchctlOllamaServerControl::readEnvironment(const QStringList& names) {
    QStringList values;
    // Adds one entry per name, in order, so callers can match by position; an unset variable gives
    // an empty text.
    for (const QString& name : names)
        values << runner_.runProcess(launchctl, {QStringLiteral("getenv"), name}).output.trimmed();
    return values;
}

bool LaunchctlOllamaServerControl::isAppRunning() {
    return !workspace_.runningApps(QString::fromLatin1(bundleIdentifier)).isEmpty();
}

OllamaServerControl::RestartOutcome LaunchctlOllamaServerControl::restart() {
    const QString identifier = QString::fromLatin1(bundleIdentifier);
    QList<OllamaWorkspace::App> apps = workspace_.runningApps(identifier);
    if (apps.isEmpty()) apps = workspace_.runningAppsNamed(QStringLiteral("Ollama"));
    // Settled before anything is asked to quit, so notFound leaves running apps untouched.
    QString location = apps.isEmpty() ? QString() : apps.first().bundleURL;
    if (location.isEmpty()) location = workspace_.applicationURL(identifier);
    if (location.isEmpty()) return RestartOutcome::notFound;

    for (const auto& app : apps) workspace_.terminate(app);
    // Waits at most 50 x 200 ms = 10 s, then goes on even if an app is still running.
    for (int check = 0; check < 50; ++check) {
        bool allEnded = true;
        for (const auto& app : apps) allEnded = allEnded && workspace_.isTerminated(app);
        if (allEnded) break;
        sleepMs_(200);
    }
    // The server is a process of its own and may outlive the app. pgrep prints nothing once no
    // process has exactly this name; the wait ends after 5 s at most.
    for (int check = 0; check < 25; ++check) {
        const ProcessResult r = runner_.runProcess(QStringLiteral("/usr/bin/pgrep"),
                                                                    {QStringLiteral("-x"), QStringLiteral("ollama")});
        if (r.output.isEmpty()) break;
        sleepMs_(200);
    }
    // Only a reported failure counts as one: no report within 10 s still gives restarted.
    return workspace_.open(location, 10) == OllamaWorkspace::OpenReport::failed ? RestartOutcome::didNotReopen
                                                                                  : RestartOutcome::restarted;
}

} // namespace tavimo::macos
