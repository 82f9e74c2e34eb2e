#pragma once

#include "ui/HubPresenter.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>

namespace tavimo {

// The VRAM tab: its GPU cards, the apps using the GPU with the Quit that asks for a
// second press in the row, and in Geek mode the GPU settings and the tips.
class VRAMPanelPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    // Whether the Mac switches between two graphics chips; undefined asks the boost engine.
    Q_PROPERTY(QVariant hasGPUSwitch READ hasGPUSwitchValue WRITE setHasGPUSwitch NOTIFY changed)
    // [{name, symbol, busy ("" without a figure), bar, text, fraction, red, usedText, freeText}].
    Q_PROPERTY(QVariantList gpuCards READ gpuCards NOTIFY changed)
    // The hub has sampled the GPUs at least once: no cards then means no GPU was found.
    Q_PROPERTY(bool gpusSampled READ gpusSampled NOTIFY changed)
    // The line in place of the cards while there are none; "" with cards.
    Q_PROPERTY(QString gpuStandIn READ gpuStandIn NOTIFY changed)
    // The GPUs were read and none was found: the tab shows only what still means something.
    Q_PROPERTY(bool noGPU READ noGPU NOTIFY changed)
    // [{pid, name, percent ("" without a figure), boosted, pending, tip}].
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(int appCount READ appCount NOTIFY changed)
    // The pid whose Quit awaits its second press; undefined for none.
    Q_PROPERTY(QVariant pendingQuit READ pendingQuitValue NOTIFY changed)
    Q_PROPERTY(bool settingsShown READ settingsShown NOTIFY changed)
    Q_PROPERTY(bool graphicsShown READ graphicsShown NOTIFY changed)
    Q_PROPERTY(QStringList graphicsTitles READ graphicsTitles CONSTANT)
    Q_PROPERTY(int graphicsIndex READ graphicsIndex NOTIFY changed)
    Q_PROPERTY(QString graphicsTip READ graphicsTip NOTIFY changed)
    Q_PROPERTY(bool memoryShown READ memoryShown NOTIFY changed)
    Q_PROPERTY(QStringList memoryTitles READ memoryTitles NOTIFY changed)
    Q_PROPERTY(int memoryIndex READ memoryIndex NOTIFY changed)
    Q_PROPERTY(bool tipsShown READ tipsShown NOTIFY changed)
    Q_PROPERTY(QStringList tips READ tips NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    bool geek() const { return geek_; }
    void setGeek(bool geek);
    QVariant hasGPUSwitchValue() const;
    void setHasGPUSwitch(const QVariant& value);
    QVariantList gpuCards() const { return gpuCards_; }
    bool gpusSampled() const;
    QString gpuStandIn() const;
    bool noGPU() const { return gpusSampled() && gpuCards_.isEmpty(); }
    QVariantList apps() const { return apps_; }
    int appCount() const { return int(apps_.size()); }
    std::optional<std::int32_t> pendingQuit() const { return pendingQuit_; }
    QVariant pendingQuitValue() const { return pendingQuit_ ? QVariant(*pendingQuit_) : QVariant(); }
    bool settingsShown() const;
    bool graphicsShown() const;
    static QStringList graphicsTitles();
    int graphicsIndex() const;
    QString graphicsTip() const;
    bool memoryShown() const;
    QStringList memoryTitles() const;
    int memoryIndex() const;
    bool tipsShown() const { return geek_; }
    QStringList tips() const;

    // The first press of a row's Quit.
    Q_INVOKABLE void askQuit(int pid);
    // The confirming Quit: clears the confirmation, then asks the app to quit.
    Q_INVOKABLE void confirmQuit(int pid);
    // "Keep it open".
    Q_INVOKABLE void cancelQuit();
    // The tab came on screen: the switch mode and the memory limit are read again.
    Q_INVOKABLE void refreshSettings();
    Q_INVOKABLE void chooseGraphics(int index);
    Q_INVOKABLE void chooseMemory(int index);

protected:
    void hubChanged() override;

private:
    bool switchFact() const;
    std::uint64_t physicalMemoryBytes() const;
    void rebuildApps();

    bool geek_ = false;
    std::optional<bool> hasGPUSwitch_;
    std::optional<std::int32_t> pendingQuit_;
    QVariantList gpuCards_;
    QVariantList apps_;
};

} // namespace tavimo
