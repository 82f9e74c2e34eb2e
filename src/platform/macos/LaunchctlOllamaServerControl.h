#pragma once

#include "platform/OllamaServerControl.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavimo {
class CommandRunner;
}

namespace tavimo::macos {

// What the Ollama app's restart needs of the workspace: the running apps, quitting
// them, and opening an app in the background.
class OllamaWorkspace {
public:
    struct App {
        qint64 pid = 0;
        QString bundleURL;  // empty when the workspace gives none
        bool operator==(const App&) const = default;
    };
    enum class OpenReport { opened, failed, none };

    virtual ~OllamaWorkspace() = default;
    virtual QList<App> runningApps(const QString& bundleIdentifier) = 0;
    virtual QList<App> runningAppsNamed(const QString& localizedName) = 0;
    // Where the workspace knows the app with this identifier to be; empty when nowhere.
    virtual QString applicationURL(const QString& bundleIdentifier) = 0;
    // A normal quit request, not a forced one.
    virtual void terminate(const App& app) = 0;
    virtual bool isTerminated(const App& app) = 0;
    // Opens the app without bringing it to the front; waits at most `seconds` for its report.
    virtual OpenReport open(const QString& url, double seconds) = 0;
};

// The Ollama app on macOS: its environment set and read with `launchctl`, and the
// restart that quits the app, waits for its server process to end and reopens it.
class LaunchctlOllamaServerControl final : public OllamaServerControl {
public:
    static constexpr const char* bundleIdentifier = "com.electron.ollama";

    // `runner` runs launchctl and pgrep; `sleepMs` stands in for the waits between
    // checks; `root` prefixes the install paths (tests).
    LaunchctlOllamaServerControl(CommandRunner& runner, OllamaWorkspace& workspace, std::function<void(int)> sleepMs,
                                 QString home, QString root = {});

    bool isInstalled() override;
    bool canWriteEnvironment() override { return true; }
    bool setEnvironment(const QList<Variable>& variables) override;
    QStringList readEnvironment(const QStringList& names) override;
    bool isAppRunning() override;
    RestartOutcome restart() override;
    HandRestart handRestart() const override { return HandRestart::reopen; }

    // The `launchctl` arguments that set or remove one variable.
    static QStringList launchctlArguments(const Variable& variable);

private:
    CommandRunner& runner_;
    OllamaWorkspace& workspace_;
    std::function<void(int)> sleepMs_;
    QString home_;
    QString root_;
};

} // namespace tavimo::macos
