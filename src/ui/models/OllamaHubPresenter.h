#pragma once

#include "ui/HubPresenter.h"

#include <QPointer>
#include <QtQml/qqmlparserstatus.h>

namespace tavimo {

class Ollama;

// A card's presenter over the hub and the Ollama client: follows both.
class OllamaHubPresenter : public HubPresenter, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // Left unset, the app's client, taken when the view is complete.
    Q_PROPERTY(QObject* ollama READ ollamaObject WRITE setOllama NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    QObject* ollamaObject() const;
    void setOllama(QObject* ollama);
    void classBegin() override {}
    void componentComplete() override;

protected:
    // None until a client is set or the view is complete: the card shows a stopped server.
    Ollama* ollama() const;

private:
    // Only ever an Ollama client; kept as a QObject so this header needs no client header.
    QPointer<QObject> ollama_;
};

} // namespace tavimo
