/*
 * Collects the hub's readings into a Machine, has planItems turn it into steps and hands these to
 * the view as maps. Each list getter builds the plan anew, and items(true) and items(false) split
 * it by isOpen, so a step lands in one list or the other. A step's fix travels to the view as a
 * number and comes back through fix(), which runs the matching hub action. The one thing stored
 * here is the optional override for the graphics switch. Without a hub the lists are empty and
 * fix() does nothing.
 */
#include "ui/models/HardwarePlanCardPresenter.h"

#include "app/AppModel.h"
#include "boost/BoostVocabulary.h"
#include "models/Ollama.h"
#include "ui/models/HardwarePlanText.h"

#include <cmath>

namespace tavimo {

namespace hp = hardware_plan;

QVariant HardwarePlanCardPresenter::hasGPUSwitchValue() const {
    // An invalid QVariant reaches QML as undefined, the same value that clears the override when
    // written.
    return hasGPUSwitch_ ? QVariant(*hasGPUSwitch_) : QVariant();
}

void HardwarePlanCardPresenter::setHasGPUSwitch(const QVariant& value) {
    // Undefined and null both clear the override, which differs from storing false.
    const std::optional<bool> fact = value.isValid() && !value.isNull() ? std::optional(value.toBool()) : std::nullopt;
    if (fact == hasGPUSwitch_) return;
    hasGPUSwitch_ = fact;
    emit changed();
}

hp::Machine HardwarePlanCardPresenter::machine() const {
    hp::Machine m;
    // Without a hub the Machine keeps its default values.
    if (!hub()) return m;
    const AppModel& h = *hub();
    const HardwareInfo& hw = h.hardware();
    m.appleSilicon = hw.isAppleSilicon;
    m.ramGB = hw.ramGB;
    m.physicalCores = hw.physicalCores;
    m.performanceCores = hw.performanceCores;
    // The probe divides the installed memory by 2^30, which a double carries exactly,
    // so this is the byte count the raise itself reads.
    m.physicalMemoryBytes = std::uint64_t(std::llround(hw.ramGB * 1073741824.0));
    m.gpus = h.gpus();
    m.gpuSwitchMode = h.gpuSwitchMode();
    m.gpuWiredLimitMB = h.gpuWiredLimitMB();
    m.gpuMemoryLimitGB = h.gpuMemoryLimitGB();
    m.hasDedicatedVRAM = h.hasDedicatedVRAM();
    // An override of false also wins; the engine is asked only when none is set.
    m.hasGPUSwitch = hasGPUSwitch_ ? *hasGPUSwitch_ : BoostVocabulary::hasGPUSwitch();
    m.discreteGPU = h.aiOptions().discreteGPU;
    m.pauseHelpers = h.aiOptions().pauseHelpers;
    m.onBattery = h.onBattery();
    m.autopilotOn = h.autoBoostEnabled();
    // A running server counts even when no installation is found.
    m.ollamaPresent = ollama() && (ollama()->isInstalled() || ollama()->isRunning());
    m.profileExplanations = h.effectiveProfile().explanations();
    return m;
}

QString HardwarePlanCardPresenter::header() const { return hp::headerText(hub() && hub()->hasDedicatedVRAM()); }

QString HardwarePlanCardPresenter::summaryHelp() const { return hub() ? hub()->macProfile().summary() : QString(); }

QString HardwarePlanCardPresenter::largestModel() const {
    return hub() ? hp::largestModel(hub()->usableModelMemoryGB(), hub()->hardware().isAppleSilicon) : QString();
}

QVariantList HardwarePlanCardPresenter::summaryLines() const {
    QVariantList lines;
    if (!hub()) return lines;
    const HardwareInfo& hw = hub()->hardware();
    for (const hp::Line& l : hp::summary(hw, hub()->gpus(), hub()->gpusSampled(), largestModel(), hw.runsTranslated))
        lines << QVariantMap{{QStringLiteral("label"), l.label}, {QStringLiteral("value"), l.value}};
    return lines;
}

QVariantList HardwarePlanCardPresenter::items(bool open) const {
    QVariantList list;
    if (!hub()) return list;
    for (const hp::PlanItem& item : hp::planItems(machine())) {
        if (item.isOpen() != open) continue;
        list << QVariantMap{{QStringLiteral("icon"), item.icon},
                            {QStringLiteral("text"), item.text},
                            {QStringLiteral("done"), item.done},
                            {QStringLiteral("button"), item.hasButton() ? item.button : QString()},
                            {QStringLiteral("fix"), int(item.fix)}};
    }
    return list;
}

QVariantList HardwarePlanCardPresenter::openItems() const { return items(true); }
QVariantList HardwarePlanCardPresenter::doneItems() const { return items(false); }
QString HardwarePlanCardPresenter::doneLabel() const {
    return hp::doneGroupLabel(int(doneItems().size())).value_or(QString());
}

void HardwarePlanCardPresenter::fix(int fix) {
    if (!hub()) return;
    switch (hp::Fix(fix)) {
    // Mode 2 is the one planItems never reports as forced.
    case hp::Fix::graphicsAutomatic: hub()->setGPUSwitch(2); break;
    case hp::Fix::raiseGPUMemory: hub()->raiseGPUMemoryLimit(); break;
    case hp::Fix::none: break;
    }
}

} // namespace tavimo
