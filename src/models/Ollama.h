#pragma once

#include "models/OllamaModel.h"
#include "models/OllamaSettings.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tavimo {

class AnswerClient;
class Clock;
struct ServerAnswer;
class Defaults;

// The app's one client of the Ollama server on this computer (HTTP on 127.0.0.1,
// port 11434): whether it answers, which models it has loaded and installed,
// preloading, unloading, a speed test, and the server's speed settings.
class Ollama final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY changed)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
    Q_PROPERTY(QVariantList models READ modelsVariant NOTIFY changed)
    Q_PROPERTY(QStringList installedModels READ installedModels NOTIFY changed)
    Q_PROPERTY(QString lastUsedModel READ lastUsedModelText NOTIFY changed)
    Q_PROPERTY(bool isPreloading READ isPreloading NOTIFY changed)
    Q_PROPERTY(bool settingsLoaded READ settingsLoaded NOTIFY changed)
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY changed)
    Q_PROPERTY(QString measureStatus READ measureStatus NOTIFY changed)
    Q_PROPERTY(tavimo::OllamaSettings settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(tavimo::OllamaSettings appliedSettings READ appliedSettings NOTIFY changed)
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY changed)
    Q_PROPERTY(QString settingsMessage READ settingsMessage NOTIFY changed)
    Q_PROPERTY(bool needsRestart READ needsRestart NOTIFY changed)

public:
    using Completion = std::function<void(bool)>;

    // Seconds each request may stay silent before it counts as failed.
    struct Timeouts {
        double poll = 1.5;
        double tags = 3;
        double preload = 300;
        double unload = 30;
        double measure = 180;
    };

    struct Config {
        QUrl base{QStringLiteral("http://127.0.0.1:11434")};
        Timeouts timeouts;
        // Seconds between status polls; 0 or less starts no timer (tests poll by hand).
        double pollInterval = 3.0;
        // Put the saved server settings back at creation.
        bool restoreAtStart = true;
        // Dates the speed results; the system clock when none.
        const Clock* clock = nullptr;
    };

    // Polls once, starts the poll timer and the restore of the saved settings.
    // `defaults` and `server` default to the shared store and the platform's server.
    explicit Ollama(Config config, Defaults* defaults = nullptr, OllamaServerControl* server = nullptr,
                    QObject* parent = nullptr);
    ~Ollama() override;

    // The app's client, created on first use. Tests install their own (nullptr puts the app's back).
    static Ollama& shared();
    static void setShared(Ollama* replacement);

    bool isInstalled() const { return isInstalled_; }
    bool isRunning() const { return isRunning_; }
    const QList<OllamaModel>& models() const { return models_; }
    const QStringList& installedModels() const { return installedModels_; }
    const QHash<QString, qint64>& installedSizes() const { return installedSizes_; }
    const QHash<QString, double>& installedParams() const { return installedParams_; }
    const QHash<QString, QString>& installedQuant() const { return installedQuant_; }
    const std::optional<QString>& lastUsedModel() const { return lastUsedModel_; }
    bool isPreloading() const { return isPreloading_; }
    bool settingsLoaded() const { return settingsLoaded_; }
    bool isMeasuring() const { return isMeasuring_; }
    const QString& measureStatus() const { return measureStatus_; }
    const std::optional<OllamaSpeed>& speedNormal() const { return speedNormal_; }
    const std::optional<OllamaSpeed>& speedBoosted() const { return speedBoosted_; }
    const OllamaSettings& settings() const { return settings_; }
    void setSettings(const OllamaSettings& value);
    const OllamaSettings& appliedSettings() const { return appliedSettings_; }
    bool isApplying() const { return isApplying_; }
    const QString& settingsMessage() const { return settingsMessage_; }
    bool needsRestart() const { return needsRestart_; }
    const QUrl& base() const { return config_.base; }
    // An "api/ps" request is outstanding.
    bool isPolling() const { return polling_; }

    // The model the server has loaded first, or none.
    std::optional<OllamaModel> loadedModel() const;

    // One "api/ps" request; a poll that is still outstanding makes this a no-op.
    Q_INVOKABLE void pollLoaded();
    // One "api/tags" request; its answer replaces the installed lists.
    Q_INVOKABLE void fetchInstalled();
    // POSTs `body` to "api/generate"; `completion` gets true exactly for status 200,
    // always later on the main thread.
    void generate(const QJsonObject& body, Completion completion, double timeout);
    // Loads a model. While one preload is outstanding another gets false at once.
    void preload(const QString& model, Completion completion = {});
    // Unloads the model, then preloads it whatever the unload answered.
    void reload(const QString& model, Completion completion = {});
    // Drops a model from the server's memory, then polls.
    void unload(const QString& model);
    // The parameter count in billions written in a text such as "7B" or "350M".
    static std::optional<double> parseParamsB(const QString& text);
    // Runs the speed test; `boosted` files the result as boosted or normal speed.
    Q_INVOKABLE void measureSpeed(bool boosted);

    // Re-reads the live server settings into `settings` and `appliedSettings`.
    Q_INVOKABLE void refreshSettings();
    // Makes `settings` live and restarts the server.
    Q_INVOKABLE void applySettings();
    // Restarts the server without changing anything.
    Q_INVOKABLE void restartOnly();
    // The restart sequence; blocks, never call it on the main thread. Returns the outcome
    // text, which names `record` to a user who has to restart the server by hand.
    QString restartApp(const OllamaSettings& record);
    // The sentence for a restart's outcome; `record` is what a user who restarts the
    // server by hand starts it with.
    static QString restartText(OllamaServerControl::RestartOutcome outcome, const OllamaSettings& record,
                               OllamaServerControl::HandRestart hand);
    // Puts the saved settings back into the server's environment (started at creation).
    void restoreSavedSettings();

    // Parsers of the server's answers, lenient: malformed input gives empty results.
    static QList<OllamaModel> parseLoaded(const QByteArray& body);
    struct Installed {
        QStringList names;
        QHash<QString, qint64> sizes;
        QHash<QString, double> params;
        QHash<QString, QString> quant;
    };
    static Installed parseInstalled(const QByteArray& body);

signals:
    void changed();

private:
    // Hands settings read off the main thread back to it: they become the applied
    // and the shown ones, `more` sets what else came with them, and the views hear of
    // it. Nothing reaches a client that has gone, nor, with `yieldToApply`, one that
    // began applying settings meanwhile (the apply hands back its own).
    static void handBackSettings(QPointer<Ollama> self, OllamaSettings live, bool yieldToApply,
                                 std::function<void(Ollama&)> more = {});
    QVariantList modelsVariant() const;
    QString lastUsedModelText() const { return lastUsedModel_.value_or(QString()); }
    // Sends one request; `read` gets the answer, at most `cap` bytes of its body, on the
    // HTTP client's own thread.
    void send(const QString& path, double timeout, const QJsonObject* body, qint64 cap,
              std::function<void(ServerAnswer)> read);
    void applyPoll(bool ok, const QList<OllamaModel>& list);
    void finishSpeedTest(std::optional<OllamaSpeed> result, const QString& status);

    Config config_;
    Defaults* defaults_;
    OllamaServerControl* server_;
    std::unique_ptr<AnswerClient> answers_;
    QTimer* timer_ = nullptr;
    bool polling_ = false;

    bool isInstalled_ = false;
    bool isRunning_ = false;
    QList<OllamaModel> models_;
    QStringList installedModels_;
    QHash<QString, qint64> installedSizes_;
    QHash<QString, double> installedParams_;
    QHash<QString, QString> installedQuant_;
    std::optional<QString> lastUsedModel_;
    bool isPreloading_ = false;
    bool settingsLoaded_ = false;
    bool isMeasuring_ = false;
    QString measureStatus_;
    std::optional<OllamaSpeed> speedNormal_;
    std::optional<OllamaSpeed> speedBoosted_;
    OllamaSettings settings_;
    OllamaSettings appliedSettings_;
    bool isApplying_ = false;
    QString settingsMessage_;
    bool needsRestart_ = false;
};

} // namespace tavimo
