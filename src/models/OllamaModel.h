#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>

namespace tavimo {

// One model the Ollama server reports loaded ("api/ps"); identity is `name`.
struct OllamaModel {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes)
    Q_PROPERTY(qint64 vramBytes MEMBER vramBytes)
public:
    QString name;
    qint64 sizeBytes = 0;
    qint64 vramBytes = 0;
    std::optional<QString> parameterSize;
    std::optional<QString> quantization;
    std::optional<QDateTime> expiresAt;

    bool operator==(const OllamaModel&) const = default;
};

// One speed-test result. Not stored between launches.
struct OllamaSpeed {
    QString model;
    double tokensPerSecond = 0;
    std::optional<double> promptPerSecond;
    bool boosted = false;
    QDateTime date;

    bool operator==(const OllamaSpeed&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::OllamaModel)
