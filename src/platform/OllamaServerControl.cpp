#include "platform/OllamaServerControl.h"

namespace tavimo {

namespace {

// Stand-in until the platform's server control is in: nothing installed, nothing to restart.
class NoOllamaServerControl final : public OllamaServerControl {
public:
    bool isInstalled() override { return false; }
    void setEnvironment(const QList<Variable>&) override {}
    QStringList readEnvironment(const QStringList& names) override {
        QStringList values;
        for (qsizetype i = 0; i < names.size(); ++i) values << QString();
        return values;
    }
    bool isAppRunning() override { return false; }
    RestartOutcome restart() override { return RestartOutcome::notFound; }
};

OllamaServerControl* override = nullptr;

} // namespace

OllamaServerControl& OllamaServerControl::current() {
    if (override) return *override;
    static NoOllamaServerControl platform;
    return platform;
}

void OllamaServerControl::setCurrent(OllamaServerControl* server) { override = server; }

} // namespace tavimo
