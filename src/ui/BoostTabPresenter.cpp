/*
 * Supplies the Boost tab with its gauges, its memory warning and the decision which sections show.
 * The section getters all go through sections(), which gathers facts from the model, the guard and
 * the Ollama client on each call, so nothing has to be kept in step by hand. Changes reach the
 * view from the hub, from the guard and from the client. The last two connections are held so that
 * they can be replaced when their source changes.
 */
#include "ui/BoostTabPresenter.h"

#include "app/AppModel.h"
#include "boost/SmartGuard.h"
#include "models/Ollama.h"
#include "ui/BoostTabText.h"

namespace tavimo {

namespace {

// An empty QVariant marks a missing reading, which the view can tell apart from a real 0.
QVariant optionalNumber(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); }

QVariantMap gauge(const QString& title, const QVariant& fraction, const QString& detail, bool warn, const QVariant& center,
                  const QString& art, const QString& tip) {
    return {{QStringLiteral("title"), title},   {QStringLiteral("fraction"), fraction},
            {QStringLiteral("detail"), detail}, {QStringLiteral("warn"), warn},
            {QStringLiteral("center"), center}, {QStringLiteral("art"), art},
            {QStringLiteral("tip"), tip}};
}

// Without a model the default Sections are returned. A missing client counts as neither installed
// nor running.
boost_tab::Sections sectionsOf(const AppModel* model, const Ollama* ollama, bool geek) {
    if (!model) return {};
    boost_tab::SectionFacts facts;
    facts.geek = geek;
    facts.thermal = model->system().thermal.state;
    facts.memoryWarning = model->memoryWarning().has_value();
    const SmartGuard& guard = model->smartGuard();
    facts.forecast = guard.memoryForecast().has_value();
    // The runaway list is published by name, so the tab follows it wherever the guard keeps it.
    facts.runaways = !guard.property("runaways").toList().isEmpty();
    facts.sharedGPUMemory = model->usesSharedGPUMemory();
    facts.ollamaInstalled = ollama && ollama->isInstalled();
    facts.ollamaRunning = ollama && ollama->isRunning();
    facts.stepsEmpty = model->aiLog().isEmpty();
    return boost_tab::sections(facts);
}

} // namespace

void BoostTabPresenter::setGeek(bool geek) {
    if (geek == geek_) return;
    geek_ = geek;
    emit changed();
}

// Worked out anew for each getter call; the cast yields null for an object that is not an Ollama
// client.
boost_tab::Sections BoostTabPresenter::sections() const {
    return sectionsOf(hub(), qobject_cast<const Ollama*>(ollama_.data()), geek_);
}

// The old connection is cut first, so a replaced client no longer triggers updates here. An object
// of another type is stored but gets no connection.
void BoostTabPresenter::setOllama(QObject* ollama) {
    if (ollama == ollama_.data()) return;
    disconnect(ollamaConnection_);
    ollama_ = ollama;
    if (auto* client = qobject_cast<Ollama*>(ollama))
        ollamaConnection_ = connect(client, &Ollama::changed, this, [this] { changedElsewhere(); });
    emit changed();
}

// Runs on each hub change, so the previous guard connection is dropped before a new one is made.
// Otherwise connections would pile up and one guard change would be handled many times. Without a
// model, none is left.
void BoostTabPresenter::hubChanged() {
    disconnect(guardConnection_);
    if (AppModel* model = hub())
        guardConnection_ = connect(&model->smartGuard(), &SmartGuard::changed, this, [this] { changedElsewhere(); });
    emit changed();
}

// Builds the five gauges in display order. Fractions run from 0 to 1, so a CPU at 45 percent gives
// 0.45. GPU and temperature can lack a reading and then carry an empty fraction, while their
// gauges stay in the list.
QVariantList BoostTabPresenter::gauges() const {
    const AppModel* model = hub();
    if (!model) return {};
    const SystemSnapshot& s = model->system();
    const HardwareInfo& hw = model->hardware();
    const ThermalReading& t = s.thermal;
    using namespace boost_tab;
    std::optional<double> gpuFraction;
    if (s.gpuPercent) gpuFraction = *s.gpuPercent / 100;
    // The temperature scale takes 100 °C as full: 72 °C fills 0.72. The warning is separate and is
    // judged against the model's effective heat limit.
    std::optional<double> tempFraction;
    if (t.cpuTemp) tempFraction = *t.cpuTemp / 100;
    return {
        gauge(QStringLiteral("CPU"), s.cpuPercent / 100, QString::number(hw.physicalCores) + QStringLiteral(" cores"), false,
              QVariant(), QStringLiteral("gauge-cpu"), QString()),
        gauge(QStringLiteral("GPU"), optionalNumber(gpuFraction), gpuDetail(model->gpus(), model->targetGPUPercent()), false,
              QVariant(), QStringLiteral("gauge-gpu"), hw.gpuNames.join(QLatin1Char('\n'))),
        gauge(QStringLiteral("Memory"), memoryFraction(s.memoryUsedBytes, s.memoryTotalBytes),
              memoryDetail(s.memoryUsedBytes, hw.ramGB), memoryWarns(s.memoryPressure), QVariant(),
              QStringLiteral("gauge-memory"), memoryTooltip(s.memoryPressure, s.swapUsedBytes)),
        gauge(QStringLiteral("Disk"), diskFraction(s.diskFreeBytes, s.diskTotalBytes),
              diskDetail(s.diskReadPerSec, s.diskWritePerSec), false, QVariant(), QStringLiteral("gauge-disk"),
              diskTooltip(s.diskFreeBytes, hw.hasSpinningDisk)),
        gauge(QStringLiteral("Temp"), optionalNumber(tempFraction), temperatureDetail(t),
              temperatureWarns(t, model->effectiveHeatLimitC()), temperatureCenter(t), QStringLiteral("gauge-temp"),
              temperatureTooltip(t)),
    };
}

bool BoostTabPresenter::heatWarningShown() const { return sections().heatWarning; }
bool BoostTabPresenter::memoryWarningShown() const { return sections().memoryWarning; }

// The warning is optional, so it is tested before its fields are read; without one the title is
// empty.
QString BoostTabPresenter::memoryWarningTitle() const {
    const AppModel* model = hub();
    return model && model->memoryWarning() ? model->memoryWarning()->title : QString();
}

QString BoostTabPresenter::memoryWarningDetail() const {
    const AppModel* model = hub();
    return model && model->memoryWarning() ? model->memoryWarning()->detail : QString();
}

bool BoostTabPresenter::memoryWarningOffersMoreGPUMemory() const {
    const AppModel* model = hub();
    return model && model->memoryWarning() && model->memoryWarning()->offersMoreGPUMemory();
}

bool BoostTabPresenter::smartGuardShown() const { return sections().smartGuard; }
bool BoostTabPresenter::sharedMemoryShown() const { return sections().sharedMemory; }
bool BoostTabPresenter::ollamaShown() const { return sections().ollama; }
bool BoostTabPresenter::settingsShown() const { return sections().settings; }
bool BoostTabPresenter::stepsShown() const { return sections().steps; }
bool BoostTabPresenter::tipsShown() const { return sections().tips; }

// Does nothing without a hub; otherwise the model carries out the request.
void BoostTabPresenter::raiseGPUMemory() {
    if (AppModel* model = hub()) model->raiseGPUMemoryLimit();
}

} // namespace tavimo
