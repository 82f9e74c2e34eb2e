/*
 * Keeps the card's Ollama client and passes its change signal on as the presenter's own, falling
 * back to the shared client once the view is complete.
 */
#include "ui/models/OllamaHubPresenter.h"

#include "models/Ollama.h"

namespace tavimo {

QObject* OllamaHubPresenter::ollamaObject() const { return ollama_; }

Ollama* OllamaHubPresenter::ollama() const { return static_cast<Ollama*>(ollama_.data()); }

void OllamaHubPresenter::setOllama(QObject* object) {
    auto* client = qobject_cast<Ollama*>(object);
    if (client == ollama()) return;
    // Otherwise a replaced client would go on refreshing this card.
    if (ollama_) disconnect(ollama_, nullptr, this, nullptr);
    ollama_ = client;
    if (client) connect(client, &Ollama::changed, this, &OllamaHubPresenter::changed);
    emit changed();
}

void OllamaHubPresenter::componentComplete() {
    if (!ollama_) setOllama(&Ollama::shared());
}

} // namespace tavimo
