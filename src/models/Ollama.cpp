#include "models/Ollama.h"

#include "platform/Defaults.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace tavimo {

Ollama::Ollama(Config config, Defaults* defaults, OllamaServer* server, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      defaults_(defaults ? defaults : &Defaults::shared()),
      server_(server ? server : &OllamaServer::current()) {
    lastUsedModel_ = defaults_->string(QStringLiteral("ollamaLastModel"));
    isInstalled_ = server_->isInstalled();
}

Ollama::~Ollama() = default;

Ollama& Ollama::shared() {
    static Ollama* instance = new Ollama(Config{});
    return *instance;
}

void Ollama::setSettings(const OllamaSettings& value) {
    if (settings_ == value) return;
    settings_ = value;
    emit changed();
}

std::optional<OllamaModel> Ollama::loadedModel() const {
    if (models_.isEmpty()) return std::nullopt;
    return models_.first();
}

void Ollama::pollLoaded() {}
void Ollama::fetchInstalled() {}
void Ollama::generate(const QJsonObject&, Completion completion, double) {
    if (completion) QTimer::singleShot(0, this, [completion] { completion(false); });
}
void Ollama::preload(const QString&, Completion completion) {
    if (completion) QTimer::singleShot(0, this, [completion] { completion(false); });
}
void Ollama::reload(const QString& model, Completion completion) { preload(model, std::move(completion)); }
void Ollama::unload(const QString&) {}
std::optional<double> Ollama::parseParamsB(const QString&) { return std::nullopt; }
void Ollama::measureSpeed(bool) {}
void Ollama::refreshSettings() {}
void Ollama::applySettings() {}
void Ollama::restartOnly() {}
QString Ollama::restartApp() { return QString(); }
void Ollama::restoreSavedSettings() {}
QList<OllamaModel> Ollama::parseLoaded(const QByteArray&) { return {}; }
Ollama::Installed Ollama::parseInstalled(const QByteArray&) { return {}; }

QVariantList Ollama::modelsVariant() const {
    QVariantList list;
    for (const OllamaModel& m : models_) list << QVariant::fromValue(m);
    return list;
}

QNetworkReply* Ollama::send(const QString&, double, const QJsonObject*) { return nullptr; }

} // namespace tavimo
