/*
 * Hands out one process-wide server object: the one set by the caller if there is one, otherwise a
 * built-in that reports nothing installed and ignores writes.
 */
#include "platform/OllamaServer.h"

namespace tavimo {

namespace {

// Stand-in until the platform's server control is in: nothing installed, nothing to restart.
class NoOllamaServer final : public OllamaServer {
public:
    bool isInstalled() override { return false; }
    void setEnvironment(const QList<Variable>&) override {}
    QStringList readEnvironment(const QStringList& names) override {
        QStringList values;
        // One empty string per name keeps the answer aligned with the names asked for.
        for (qsizetype i = 0; i < names.size(); ++i) values << QString();
        return values;
    }
    bool isAppRunning() override { return false; }
    RestartOutcome restart() override { return RestartOutcome::notFound; }
};

OllamaServer* override = nullptr;

} // namespace

OllamaServer& OllamaServer::current() {
    if (override) return *override;
    static NoOllamaServer platform;
    return platform;
}

// The pointer is not owned, so the object must outlive its use here; null brings the built-in
// back.
void OllamaServer::setCurrent(OllamaServer* server) { override = server; }

} // namespace tavimo
