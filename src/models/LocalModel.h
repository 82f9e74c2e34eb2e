#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

namespace tavimo {

// One local model whatever its source: an LM Studio file or a model installed in Ollama.
struct LocalModel {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(qint64 fileBytes MEMBER fileBytes)
public:
    QString name;
    QString source;  // "LM Studio" or "Ollama"
    qint64 fileBytes = 0;
    std::optional<double> paramsB;
    std::optional<QString> quant;

    QString id() const { return source + QLatin1Char(':') + name; }
    bool operator==(const LocalModel&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::LocalModel)
