#pragma once

#include "models/LocalModel.h"

#include <QList>
#include <QObject>
#include <QVariantList>

namespace tavimo {

class Ollama;

// The model files LM Studio keeps in the user's home folder.
class ModelLibrary final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList lmStudio READ lmStudioVariant NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)

public:
    // `home` defaults to the user's home folder, `ollama` to the app's client.
    explicit ModelLibrary(QString home = {}, Ollama* ollama = nullptr, QObject* parent = nullptr);

    static ModelLibrary& shared();

    const QList<LocalModel>& lmStudio() const { return lmStudio_; }
    bool isScanning() const { return isScanning_; }

    // Rescans in the background and asks a running Ollama for its installed list.
    // Ignored while a scan runs.
    Q_INVOKABLE void refresh();
    // The ".gguf" files under LM Studio's two model folders. Blocks; any thread.
    static QList<LocalModel> scan(const QString& home);

    // What a file name tells: the parameter count in billions ("8B") and the quantization.
    static std::optional<double> paramsFromName(const QString& name);
    static std::optional<QString> quantFromName(const QString& name);

signals:
    void changed();

private:
    QVariantList lmStudioVariant() const;

    QString home_;
    Ollama* ollama_;
    QList<LocalModel> lmStudio_;
    bool isScanning_ = false;
};

} // namespace tavimo
