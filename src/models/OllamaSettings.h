#pragma once

#include "platform/OllamaServerControl.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace tavimo {

class Defaults;

// The Ollama server's speed settings, as the user edits them and as they are
// read back from the server's launch environment.
struct OllamaSettings {
    Q_GADGET
    Q_PROPERTY(QString keepAlive READ keepAliveRaw)
    Q_PROPERTY(bool flashAttention MEMBER flashAttention)
    Q_PROPERTY(bool smallerCache MEMBER smallerCache)
    Q_PROPERTY(bool oneModelAtATime MEMBER oneModelAtATime)
    Q_PROPERTY(int contextLength MEMBER contextLength)
    Q_PROPERTY(bool isDefault READ isDefault)
public:
    // How long the server keeps a model loaded after use.
    enum class KeepAlive { normal, hour, always };
    static QList<KeepAlive> allKeepAlive() { return {KeepAlive::normal, KeepAlive::hour, KeepAlive::always}; }
    // "", "1h", "-1": the raw values stored and written to the environment.
    static QString rawValue(KeepAlive value);
    static std::optional<KeepAlive> keepAliveFromRaw(const QString& raw);

    KeepAlive keepAlive = KeepAlive::normal;
    bool flashAttention = false;
    bool smallerCache = false;
    bool oneModelAtATime = false;
    int contextLength = 0;  // tokens; 0 or less: the server's default

    bool operator==(const OllamaSettings&) const = default;
    bool isDefault() const;
    QString keepAliveRaw() const { return rawValue(keepAlive); }

    // The six variables, in the order they are written; none removes one.
    QList<OllamaServerControl::Variable> environment() const;
    // True when the server's environment was written (see OllamaServerControl).
    bool setEnvironment(OllamaServerControl& server) const;
    static OllamaSettings readEnvironment(OllamaServerControl& server);
    // The record formed from the five variables read back, in the order of `readNames()`.
    static OllamaSettings fromEnvironment(const QStringList& values);
    static QStringList readNames();

    // Stored under "ollamaSettings".
    void save(Defaults& defaults) const;
    static void forget(Defaults& defaults);
    static std::optional<OllamaSettings> load(Defaults& defaults);
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::OllamaSettings)
