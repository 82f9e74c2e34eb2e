#include "models/Ollama.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/ServerAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <limits>

namespace tavimo {

namespace {

const QString keyLastModel = QStringLiteral("ollamaLastModel");

int milliseconds(double seconds) { return int(std::lround(seconds * 1000.0)); }

// A JSON number as a 64-bit integer; anything else is 0.
qint64 int64Field(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!std::isfinite(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

double numberField(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

std::optional<QString> stringField(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

// The "models" array of an answer, when every element is an object.
std::optional<QJsonArray> modelArray(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return std::nullopt;
    const QJsonValue models = doc.object().value(QStringLiteral("models"));
    if (!models.isArray()) return std::nullopt;
    const QJsonArray array = models.toArray();
    for (const QJsonValue& v : array)
        if (!v.isObject()) return std::nullopt;
    return array;
}

// An internet date-time ("2024-06-04T14:38:31-07:00"), its fractional seconds dropped.
std::optional<QDateTime> internetDate(const QString& text) {
    static const QRegularExpression fraction(QStringLiteral("\\.[0-9]+"));
    static const QRegularExpression form(QStringLiteral(
        "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:?[0-9]{2})$"));
    QString plain = text;
    plain.remove(fraction);
    if (!form.match(plain).hasMatch()) return std::nullopt;
    const QDateTime date = QDateTime::fromString(plain, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// The whole text as a decimal number; leading white space or trailing text fails.
std::optional<double> fullNumber(const QString& text) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    // No digit grouping: "1,000" is not a number here.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (!ok) return std::nullopt;
    return value;
}

// The most of an answer's body that is read. Each is far above what a real server
// sends (a loaded model takes about 500 bytes, an installed one about 600, a speed
// test's answer a few kilobytes); a longer body is cut off at once and read as an
// unreadable one.
constexpr qint64 loadedCap = 4 << 20;
constexpr qint64 installedCap = 16 << 20;
constexpr qint64 speedCap = 4 << 20;

bool isSuccess(const ServerAnswer& answer) { return answer.status == 200; }

// The server is on the loopback address; a proxy from the environment must not carry it.
QNetworkAccessManager* loopbackClient() {
    auto* http = new QNetworkAccessManager();
    http->setProxy(QNetworkProxy::NoProxy);
    return http;
}

} // namespace

Ollama::Ollama(Config config, Defaults* defaults, OllamaServerControl* server, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      defaults_(defaults ? defaults : &Defaults::shared()),
      server_(server ? server : &OllamaServerControl::system()),
      answers_(std::make_unique<AnswerClient>(loopbackClient)) {
    lastUsedModel_ = defaults_->string(keyLastModel);
    isInstalled_ = server_->isInstalled();
    if (config_.restoreAtStart) restoreSavedSettings();
    pollLoaded();
    if (config_.pollInterval > 0) {
        timer_ = new QTimer(this);
        timer_->setInterval(milliseconds(config_.pollInterval));
        connect(timer_, &QTimer::timeout, this, &Ollama::pollLoaded);
        timer_->start();
    }
}

Ollama::~Ollama() = default;

namespace {
Ollama* sharedOverride = nullptr;
}

Ollama& Ollama::shared() {
    if (sharedOverride) return *sharedOverride;
    // Kept for the whole run: the poll timer and queued replies refer to it until exit.
    static Ollama* instance = new Ollama(Config{});
    return *instance;
}

void Ollama::setShared(Ollama* replacement) { sharedOverride = replacement; }

void Ollama::setSettings(const OllamaSettings& value) {
    if (settings_ == value) return;
    settings_ = value;
    emit changed();
}

std::optional<OllamaModel> Ollama::loadedModel() const {
    if (models_.isEmpty()) return std::nullopt;
    return models_.first();
}

QVariantList Ollama::modelsVariant() const {
    QVariantList list;
    for (const OllamaModel& m : models_) list << QVariant::fromValue(m);
    return list;
}

void Ollama::send(const QString& path, double timeout, const QJsonObject* body, qint64 cap,
                  std::function<void(ServerAnswer)> read) {
    QUrl url = config_.base;
    QString basePath = url.path();
    if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
    url.setPath(basePath + path);
    AnswerClient::Request request{QNetworkRequest(url), std::nullopt, cap};
    request.request.setTransferTimeout(milliseconds(timeout));
    if (body) {
        request.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.post = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    answers_->send(std::move(request), std::move(read));
}

QList<OllamaModel> Ollama::parseLoaded(const QByteArray& body) {
    const auto array = modelArray(body);
    if (!array) return {};
    QList<OllamaModel> list;
    for (const QJsonValue& v : *array) {
        const QJsonObject o = v.toObject();
        OllamaModel m;
        if (auto name = stringField(o, QStringLiteral("name"))) m.name = *name;
        else if (auto model = stringField(o, QStringLiteral("model"))) m.name = *model;
        else continue;
        m.sizeBytes = int64Field(o, QStringLiteral("size"));
        m.vramBytes = int64Field(o, QStringLiteral("size_vram"));
        const QJsonObject details = o.value(QStringLiteral("details")).toObject();
        m.parameterSize = stringField(details, QStringLiteral("parameter_size"));
        m.quantization = stringField(details, QStringLiteral("quantization_level"));
        if (auto expires = stringField(o, QStringLiteral("expires_at"))) m.expiresAt = internetDate(*expires);
        list << m;
    }
    return list;
}

Ollama::Installed Ollama::parseInstalled(const QByteArray& body) {
    Installed result;
    const auto array = modelArray(body);
    if (!array) return result;
    for (const QJsonValue& v : *array) {
        const QJsonObject o = v.toObject();
        const auto name = stringField(o, QStringLiteral("name"));
        if (!name) continue;
        result.names << *name;
        result.sizes.insert(*name, int64Field(o, QStringLiteral("size")));
        const QJsonObject details = o.value(QStringLiteral("details")).toObject();
        if (auto params = stringField(details, QStringLiteral("parameter_size"))) {
            if (auto value = parseParamsB(*params)) result.params.insert(*name, *value);
            else result.params.remove(*name);
        }
        if (auto quant = stringField(details, QStringLiteral("quantization_level")))
            result.quant.insert(*name, *quant);
    }
    return result;
}

void Ollama::pollLoaded() {
    if (polling_) return;
    polling_ = true;
    send(QStringLiteral("api/ps"), config_.timeouts.poll, nullptr, loadedCap, [self = QPointer(this)](ServerAnswer answer) {
        const bool ok = isSuccess(answer);
        QList<OllamaModel> list = ok ? parseLoaded(answer.body) : QList<OllamaModel>();
        dispatch::onMain(nullptr, [self, ok, list = std::move(list)] {
            if (self) self->applyPoll(ok, list);
        });
    });
}

void Ollama::applyPoll(bool ok, const QList<OllamaModel>& list) {
    polling_ = false;
    const bool wasRunning = isRunning_;
    bool publish = isRunning_ != ok;
    isRunning_ = ok;
    if (ok && !isInstalled_) { isInstalled_ = true; publish = true; }
    if (list != models_) { models_ = list; publish = true; }
    if (!list.isEmpty() && lastUsedModel_ != list.first().name) {
        lastUsedModel_ = list.first().name;
        defaults_->setString(keyLastModel, *lastUsedModel_);
        publish = true;
    }
    if (!ok && needsRestart_) { needsRestart_ = false; publish = true; }
    if (publish) emit changed();
    if (ok && !wasRunning) fetchInstalled();
}

void Ollama::fetchInstalled() {
    send(QStringLiteral("api/tags"), config_.timeouts.tags, nullptr, installedCap, [self = QPointer(this)](ServerAnswer answer) {
        dispatch::onMain(nullptr, [self, installed = parseInstalled(answer.body)]() mutable {
            if (!self) return;
            self->installedModels_ = std::move(installed.names);
            self->installedSizes_ = std::move(installed.sizes);
            self->installedParams_ = std::move(installed.params);
            self->installedQuant_ = std::move(installed.quant);
            emit self->changed();
        });
    });
}

void Ollama::generate(const QJsonObject& body, Completion completion, double timeout) {
    // The answer's body is not read: only its status counts.
    send(QStringLiteral("api/generate"), timeout, &body, 0,
         [self = QPointer(this), completion = std::move(completion)](ServerAnswer answer) {
        dispatch::onMain(nullptr, [self, completion, ok = isSuccess(answer)] {
            if (self && completion) completion(ok);
        });
    });
}

void Ollama::preload(const QString& model, Completion completion) {
    if (isPreloading_) {
        if (completion) completion(false);
        return;
    }
    isPreloading_ = true;
    emit changed();
    generate({{QStringLiteral("model"), model}}, [this, completion = std::move(completion)](bool ok) {
        isPreloading_ = false;
        emit changed();
        pollLoaded();
        if (completion) completion(ok);
    }, config_.timeouts.preload);
}

void Ollama::reload(const QString& model, Completion completion) {
    generate({{QStringLiteral("model"), model}, {QStringLiteral("keep_alive"), 0}},
             [this, model, completion = std::move(completion)](bool) { preload(model, completion); },
             config_.timeouts.unload);
}

void Ollama::unload(const QString& model) {
    generate({{QStringLiteral("model"), model}, {QStringLiteral("keep_alive"), 0}},
             [this](bool) { pollLoaded(); }, config_.timeouts.unload);
}

std::optional<double> Ollama::parseParamsB(const QString& text) {
    // A parameter count is a finite number of zero or more: "-7B", "NaN" and "INF"
    // read as numbers but count nothing.
    const auto count = [](std::optional<double> n) -> std::optional<double> {
        if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
        return n;
    };
    QString s = text.toUpper();
    qsizetype start = 0, end = s.size();
    const auto blank = [&](qsizetype i) { return s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char('\t'); };
    while (start < end && blank(start)) ++start;
    while (end > start && blank(end - 1)) --end;
    s = s.mid(start, end - start);
    if (s.endsWith(QLatin1Char('B')))
        if (auto n = count(fullNumber(s.chopped(1)))) return n;
    if (s.endsWith(QLatin1Char('M')))
        if (auto n = count(fullNumber(s.chopped(1)))) return *n / 1000.0;
    return count(fullNumber(s));
}

void Ollama::measureSpeed(bool boosted) {
    if (isMeasuring_) return;
    QString name;
    const auto loaded = loadedModel();
    if (loaded) name = loaded->name;
    else if (!installedModels_.isEmpty()) name = installedModels_.first();
    else {
        measureStatus_ = QStringLiteral("No model yet. Download one in Ollama first.");
        emit changed();
        return;
    }
    isMeasuring_ = true;
    measureStatus_ = (loaded ? QStringLiteral("Testing ") : QStringLiteral("Loading ")) + name + QStringLiteral("…");
    emit changed();

    const QJsonObject body{
        {QStringLiteral("model"), name},
        {QStringLiteral("prompt"), QStringLiteral("Describe how a car engine works in about 120 words.")},
        {QStringLiteral("stream"), false},
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("num_predict"), 160}, {QStringLiteral("temperature"), 0}}},
    };
    send(QStringLiteral("api/generate"), config_.timeouts.measure, &body, speedCap,
         [self = QPointer(this), name, boosted](ServerAnswer answer) {
        // A transport failure has no HTTP status; an error status still has a body to read.
        const bool transportError = !answer.status;
        const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
        std::optional<OllamaSpeed> result;
        QString status;
        if (doc.isObject()) {
            const QJsonObject o = doc.object();
            const double evalCount = numberField(o, QStringLiteral("eval_count"));
            const double evalDuration = numberField(o, QStringLiteral("eval_duration"));
            const double promptCount = numberField(o, QStringLiteral("prompt_eval_count"));
            const double promptDuration = numberField(o, QStringLiteral("prompt_eval_duration"));
            if (evalCount > 0 && evalDuration > 0) {
                OllamaSpeed speed;
                speed.model = name;
                speed.tokensPerSecond = evalCount / (evalDuration / 1e9);
                if (promptCount > 0 && promptDuration > 0) speed.promptPerSecond = promptCount / (promptDuration / 1e9);
                speed.boosted = boosted;
                result = speed;
            } else if (auto error = stringField(o, QStringLiteral("error"))) {
                status = QStringLiteral("Ollama: ") + *error;
            } else {
                status = QStringLiteral("Ollama didn't report a speed.");
            }
        } else {
            status = transportError ? QStringLiteral("Couldn't reach Ollama.") : QStringLiteral("Ollama didn't answer.");
        }
        dispatch::onMain(nullptr, [self, result, status] {
            if (self) self->finishSpeedTest(result, status);
        });
    });
}

void Ollama::finishSpeedTest(std::optional<OllamaSpeed> result, const QString& status) {
    // Dated on arrival here, where the clock belongs.
    if (result) result->date = (config_.clock ? *config_.clock : Clock::system()).now();
    isMeasuring_ = false;
    measureStatus_ = status;
    if (result) (result->boosted ? speedBoosted_ : speedNormal_) = result;
    emit changed();
    pollLoaded();
}

// Server settings and restart.

QString Ollama::restartText(OllamaServerControl::RestartOutcome outcome, const OllamaSettings& record,
                            OllamaServerControl::HandRestart hand) {
    using Outcome = OllamaServerControl::RestartOutcome;
    switch (outcome) {
    case Outcome::notFound: {
        if (hand == OllamaServerControl::HandRestart::reopen)
            return QStringLiteral("Saved. Restart Ollama yourself to use them (if you run 'ollama serve' in "
                                  "Terminal, open a new Terminal window first).");
        // A server started by hand reads only the environment it is started with: one
        // line the user can copy. The values are plain words (the record's own).
        QStringList line;
        for (const OllamaServerControl::Variable& v : record.environment())
            if (v.value) line << v.name + QLatin1Char('=') + *v.value;
        line << QStringLiteral("ollama serve");
        return QStringLiteral("Saved. Restart Ollama yourself to use them: ") + line.join(QLatin1Char(' '));
    }
    case Outcome::didNotReopen:
        return QStringLiteral("Settings saved, but Ollama didn't reopen. Open it yourself.");
    case Outcome::cancelled:
        return QStringLiteral("Not changed – the password prompt was cancelled.");
    case Outcome::restarted:
        break;
    }
    return QStringLiteral("Ollama restarted with the new settings.");
}

QString Ollama::restartApp(const OllamaSettings& record) {
    return restartText(server_->restart(), record, server_->handRestart());
}

void Ollama::handBackSettings(QPointer<Ollama> self, OllamaSettings live, bool yieldToApply,
                              std::function<void(Ollama&)> more) {
    dispatch::onMain(nullptr, [self, live = std::move(live), yieldToApply, more = std::move(more)] {
        if (!self || (yieldToApply && self->isApplying_)) return;
        self->appliedSettings_ = live;
        self->settings_ = live;
        if (more) more(*self);
        emit self->changed();
    });
}

void Ollama::restoreSavedSettings() {
    // The defaults store belongs to the main thread, so the saved record is read here.
    const std::optional<OllamaSettings> saved = OllamaSettings::load(*defaults_);
    OllamaServerControl* server = server_;
    QPointer<Ollama> self(this);
    dispatch::background([self, server, saved] {
        const OllamaSettings live = OllamaSettings::readEnvironment(*server);
        OllamaSettings result = live;
        bool restart = false;
        // Only a record really written is the one in force; a server started by hand,
        // or one whose settings need a password, keeps what it runs with (no password
        // prompt at launch).
        if (saved && !saved->isDefault() && *saved != live && server->canWriteEnvironment()
            && saved->setEnvironment(*server)) {
            result = *saved;
            restart = server->isAppRunning();
        }
        handBackSettings(self, result, false, [restart](Ollama& o) {
            o.needsRestart_ = restart;
            o.settingsLoaded_ = true;
        });
    });
}

void Ollama::refreshSettings() {
    OllamaServerControl* server = server_;
    QPointer<Ollama> self(this);
    dispatch::background([self, server] {
        handBackSettings(self, OllamaSettings::readEnvironment(*server), true);
    });
}

void Ollama::applySettings() {
    if (isApplying_) return;
    OllamaSettings record = settings_;
    record.flashAttention = record.flashAttention || record.smallerCache;
    settings_ = record;
    isApplying_ = true;
    settingsMessage_ = QStringLiteral("Restarting Ollama…");
    emit changed();
    // Saved first, on this thread, because the defaults store belongs to it.
    const std::optional<OllamaSettings> previous = OllamaSettings::load(*defaults_);
    record.save(*defaults_);
    OllamaServerControl* server = server_;
    QPointer<Ollama> self(this);
    dispatch::background([self, server, record, previous] {
        record.setEnvironment(*server);
        const OllamaServerControl::RestartOutcome outcome = server->restart();
        const QString text = restartText(outcome, record, server->handRestart());
        handBackSettings(self, OllamaSettings::readEnvironment(*server), false, [text, outcome, previous](Ollama& o) {
            // A dismissed prompt changed nothing, so the choice is not the last applied one.
            if (outcome == OllamaServerControl::RestartOutcome::cancelled) {
                if (previous) previous->save(*o.defaults_);
                else OllamaSettings::forget(*o.defaults_);
            }
            o.isApplying_ = false;
            o.settingsMessage_ = text;
            o.needsRestart_ = false;
            o.models_.clear();
            // Asks the restarted server what it holds; the answer comes later.
            o.pollLoaded();
        });
    });
}

void Ollama::restartOnly() {
    if (isApplying_) return;
    isApplying_ = true;
    settingsMessage_ = QStringLiteral("Restarting Ollama…");
    emit changed();
    OllamaServerControl* server = server_;
    QPointer<Ollama> self(this);
    dispatch::background([self, server, applied = appliedSettings_] {
        const QString text = restartText(server->restart(), applied, server->handRestart());
        dispatch::onMain(nullptr, [self, text] {
            if (!self) return;
            self->isApplying_ = false;
            self->settingsMessage_ = text;
            self->needsRestart_ = false;
            emit self->changed();
            self->pollLoaded();
        });
    });
}

} // namespace tavimo
