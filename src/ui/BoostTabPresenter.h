#pragma once

#include "ui/HubPresenter.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

namespace boost_tab {
struct Sections;
}

// The Boost tab's five gauges, its two warnings and which of its sections show, from
// the hub, its smart guard and its Ollama client. The guard's and the client's changes
// are held back with the hub's while the tab's window is closed: each one re-reads the
// gauges, and every gauge whose reading moved starts stepping its arc.
class BoostTabPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // Simple (false) or Geek mode, as the view reads it from "geekMode".
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    // The Ollama client whose state picks the Ollama card; none counts as not installed.
    Q_PROPERTY(QObject* ollama READ ollama WRITE setOllama NOTIFY changed)
    // [{title, fraction (undefined without a reading), detail, warn, center, art, tip}], in the row's order.
    Q_PROPERTY(QVariantList gauges READ gauges NOTIFY changed)
    Q_PROPERTY(bool heatWarningShown READ heatWarningShown NOTIFY changed)
    Q_PROPERTY(bool memoryWarningShown READ memoryWarningShown NOTIFY changed)
    Q_PROPERTY(QString memoryWarningTitle READ memoryWarningTitle NOTIFY changed)
    Q_PROPERTY(QString memoryWarningDetail READ memoryWarningDetail NOTIFY changed)
    Q_PROPERTY(bool memoryWarningOffersMoreGPUMemory READ memoryWarningOffersMoreGPUMemory NOTIFY changed)
    Q_PROPERTY(bool smartGuardShown READ smartGuardShown NOTIFY changed)
    Q_PROPERTY(bool sharedMemoryShown READ sharedMemoryShown NOTIFY changed)
    Q_PROPERTY(bool ollamaShown READ ollamaShown NOTIFY changed)
    Q_PROPERTY(bool settingsShown READ settingsShown NOTIFY changed)
    Q_PROPERTY(bool stepsShown READ stepsShown NOTIFY changed)
    Q_PROPERTY(bool tipsShown READ tipsShown NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    bool geek() const { return geek_; }
    void setGeek(bool geek);
    QObject* ollama() const { return ollama_; }
    void setOllama(QObject* ollama);
    QVariantList gauges() const;
    bool heatWarningShown() const;
    bool memoryWarningShown() const;
    QString memoryWarningTitle() const;
    QString memoryWarningDetail() const;
    bool memoryWarningOffersMoreGPUMemory() const;
    bool smartGuardShown() const;
    bool sharedMemoryShown() const;
    bool ollamaShown() const;
    bool settingsShown() const;
    bool stepsShown() const;
    bool tipsShown() const;

    // The memory warning's "More GPU memory" button.
    Q_INVOKABLE void raiseGPUMemory();

protected:
    void hubChanged() override;

private:
    boost_tab::Sections sections() const;

    bool geek_ = false;
    QPointer<QObject> ollama_;
    QMetaObject::Connection guardConnection_;
    QMetaObject::Connection ollamaConnection_;
};

} // namespace tavimo
