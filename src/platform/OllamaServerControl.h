#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// The local Ollama server as the operating system runs it: where its launch
// environment lives, whether it runs, and how it is restarted. Facts in, effects
// out; the texts and the settings record belong to the models subsystem.
class OllamaServerControl {
public:
    struct Variable {
        QString name;
        std::optional<QString> value;  // none: the variable is removed
        bool operator==(const Variable&) const = default;
    };

    enum class RestartOutcome {
        notFound,      // no server this app can restart (none installed, or started by hand)
        didNotReopen,  // it was stopped but did not come back
        restarted,
        cancelled,     // the administrator prompt was dismissed: nothing was written or restarted
    };

    // How someone restarts a server that this app cannot restart.
    enum class HandRestart {
        reopen,     // reopens the app, or runs 'ollama serve' in a new Terminal window
        shellLine,  // runs 'ollama serve' with the variables in front of it
    };

    virtual ~OllamaServerControl() = default;

    // The server's program or app is on disk.
    virtual bool isInstalled() = 0;
    // The environment the server reads when it starts can be written now, without a password.
    virtual bool canWriteEnvironment() = 0;
    // Sets (or removes) each variable in the environment the server reads when it
    // starts. True when they were written there; false when they wait for the
    // restart's administrator prompt or cannot be written at all.
    virtual bool setEnvironment(const QList<Variable>& variables) = 0;
    // The value of each name in that environment, in order; "" when unset.
    virtual QStringList readEnvironment(const QStringList& names) = 0;
    // The server app this client restarts is running now.
    virtual bool isAppRunning() = 0;
    // Stops the server, waits for it to end and starts it again. Blocks.
    virtual RestartOutcome restart() = 0;
    virtual HandRestart handRestart() const = 0;

    static OllamaServerControl& system();
};

} // namespace tavimo
