#pragma once

#include "ui/models/OllamaHubPresenter.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>

namespace tavimo {

// The shared memory card: the GPU's share of the RAM with its raise button, the free
// memory and the largest model that runs well, Ollama's tuning and the model to
// preload, and the idle apps holding memory with their two-step Quit.
class SharedMemoryCardPresenter : public OllamaHubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The panel shows the card (in Geek mode) where the graphics share the memory.
    Q_PROPERTY(bool shownInPanel READ shownInPanel NOTIFY changed)
    Q_PROPERTY(bool appleSilicon READ appleSilicon NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString cpuRowText READ cpuRowText NOTIFY changed)
    Q_PROPERTY(bool gpuLimitRaised READ gpuLimitRaised NOTIFY changed)
    Q_PROPERTY(QString gpuLimitText READ gpuLimitText NOTIFY changed)
    Q_PROPERTY(QString raiseLabel READ raiseLabel NOTIFY changed)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)
    Q_PROPERTY(bool ollamaShown READ ollamaShown NOTIFY changed)
    Q_PROPERTY(bool tuned READ tuned NOTIFY changed)
    Q_PROPERTY(QString tuningText READ tuningText NOTIFY changed)
    Q_PROPERTY(QString tuneTitle READ tuneTitle NOTIFY changed)
    Q_PROPERTY(bool tuneEnabled READ tuneEnabled NOTIFY changed)
    Q_PROPERTY(int modelRow READ modelRow NOTIFY changed)  // 0 none, 1 loaded, 2 preloading, 3 preloadable
    Q_PROPERTY(QString modelText READ modelText NOTIFY changed)
    // [{pid, name, size, help, confirming}], largest first.
    Q_PROPERTY(QVariantList idleRows READ idleRows NOTIFY changed)
public:
    using OllamaHubPresenter::OllamaHubPresenter;

    bool shownInPanel() const;
    bool appleSilicon() const;
    QString explanation() const;
    QString cpuRowText() const;
    bool gpuLimitRaised() const;
    QString gpuLimitText() const;
    QString raiseLabel() const;
    QString memoryText() const;
    bool ollamaShown() const;
    bool tuned() const;
    QString tuningText() const;
    QString tuneTitle() const;
    bool tuneEnabled() const;
    int modelRow() const;
    QString modelText() const;
    QVariantList idleRows() const;

    // "Raise to N GB".
    Q_INVOKABLE void raiseGPUMemory();
    // "Tune Ollama": the shared-memory tuning becomes the settings and is applied.
    Q_INVOKABLE void tune();
    // "Preload" of the model used last.
    Q_INVOKABLE void preload();
    // "Quit" asks for the confirmation of this row (and drops any other row's).
    Q_INVOKABLE void askQuit(int pid);
    // "Quit now": asks the app to quit; the confirmation goes either way.
    Q_INVOKABLE void quitNow(int pid);
    Q_INVOKABLE void cancelQuit();

private:
    std::optional<std::int32_t> confirmQuitPID_;
};

} // namespace tavimo
