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
    };

    virtual ~OllamaServerControl() = default;

    // The server's program or app is on disk.
    virtual bool isInstalled() = 0;
    // Sets (or removes) each variable in the environment the server reads when it starts.
    virtual void setEnvironment(const QList<Variable>& variables) = 0;
    // The value of each name in that environment, in order; "" when unset.
    virtual QStringList readEnvironment(const QStringList& names) = 0;
    // The server app this client restarts is running now.
    virtual bool isAppRunning() = 0;
    // Stops the server, waits for it to end and starts it again. Blocks.
    virtual RestartOutcome restart() = 0;

    static OllamaServerControl& system();
};

} // namespace tavimo
