/*
 * Feeds the section from three sources: the hub's hardware and limits, the Ollama object and the
 * model library. Nothing derived is stored: the getters read the sources again on each call and
 * pass the values to the ai_models_section functions, and only the library pointer and the
 * show-all flag live here. A change signal from the library is passed on as this class's own,
 * which makes bound views read again. Getters test a source before using it, so they work before
 * setup is complete.
 */
#include "ui/models/AIModelsSectionPresenter.h"

#include "app/AppModel.h"
#include "models/ModelFit.h"
#include "models/ModelLibrary.h"
#include "models/Ollama.h"
#include "ui/models/AIModelsSectionText.h"

namespace tavimo {

namespace ms = ai_models_section;

QObject* AIModelsSectionPresenter::libraryObject() const { return library_; }

// setLibrary is the only writer and stores just what passed its qobject_cast, which is what lets
// this cast skip the check. The QPointer turns null when the library is destroyed, so callers test
// the result.
ModelLibrary* AIModelsSectionPresenter::library() const { return static_cast<ModelLibrary*>(library_.data()); }

void AIModelsSectionPresenter::setLibrary(QObject* object) {
    // An object of another type casts to null and so clears the library.
    auto* lib = qobject_cast<ModelLibrary*>(object);
    if (lib == library()) return;
    // Drops the old library's connections to this object; left in place, its signals would still
    // raise changed here.
    if (library_) disconnect(library_, nullptr, this, nullptr);
    library_ = lib;
    if (lib) connect(lib, &ModelLibrary::changed, this, &AIModelsSectionPresenter::changed);
    emit changed();
}

void AIModelsSectionPresenter::componentComplete() {
    OllamaHubPresenter::componentComplete();
    // Runs after QML has set the initial properties, so a library given there is kept and the
    // shared one only fills a gap.
    if (!library_) setLibrary(&ModelLibrary::shared());
}

void AIModelsSectionPresenter::setShowAllModels(bool on) {
    if (on == showAllModels_) return;
    showAllModels_ = on;
    emit changed();
}

bool AIModelsSectionPresenter::appleSilicon() const { return hub() && hub()->hardware().isAppleSilicon; }

QList<LocalModel> AIModelsSectionPresenter::allModels() const {
    static const QStringList noNames;
    static const QHash<QString, qint64> noSizes;
    static const QHash<QString, double> noParams;
    static const QHash<QString, QString> noQuant;
    static const QList<LocalModel> noFiles;
    // Without an Ollama object the empty statics go in, and the list holds just the library's
    // files.
    const Ollama* o = ollama();
    return ms::allModels(o ? o->installedModels() : noNames, o ? o->installedSizes() : noSizes,
                         o ? o->installedParams() : noParams, o ? o->installedQuant() : noQuant,
                         library() ? library()->lmStudio() : noFiles);
}

QString AIModelsSectionPresenter::budgetLine() const {
    return hub() ? ms::budgetLine(appleSilicon(), hub()->gpuMemoryLimitGB(), hub()->hardware().ramGB) : QString();
}

bool AIModelsSectionPresenter::autopilotOn() const { return hub() && hub()->autoBoostEnabled(); }
QString AIModelsSectionPresenter::tuningLabel() const { return ms::tuningLabel(autopilotOn()); }
QString AIModelsSectionPresenter::tuningHelp() const { return ms::tuningHelp(autopilotOn(), appleSilicon()); }

QString AIModelsSectionPresenter::lastAction() const {
    if (!hub()) return {};
    return ms::lastActionLine(autopilotOn(), hub()->aiModelAutoLastAction()).value_or(QString());
}

bool AIModelsSectionPresenter::scanning() const { return library() && library()->isScanning(); }

QVariantList AIModelsSectionPresenter::rows() const {
    QVariantList rows;
    if (!hub()) return rows;
    const QList<LocalModel> models = allModels();
    const OllamaSettings applied = ollama() ? ollama()->appliedSettings() : OllamaSettings{};
    // shownCount never exceeds the size it is given, so the index below stays in range.
    const int shown = ms::shownCount(int(models.size()), showAllModels_);
    for (int i = 0; i < shown; ++i) {
        const LocalModel& m = models[i];
        const double need = ms::memoryNeed(m, applied).gb;
        const ms::Badge badge = ms::fitBadge(hub()->modelFit(need));
        rows << QVariantMap{{QStringLiteral("id"), m.id()},
                            {QStringLiteral("name"), m.name},
                            {QStringLiteral("caption"), ms::caption(m, need)},
                            {QStringLiteral("badge"), badge.text},
                            {QStringLiteral("symbol"), badge.symbol},
                            {QStringLiteral("colour"), badge.colour},
                            {QStringLiteral("help"), badge.help}};
    }
    return rows;
}

QString AIModelsSectionPresenter::emptyText() const {
    return allModels().isEmpty() ? ms::emptyText(running()) : QString();
}

QString AIModelsSectionPresenter::showAllTitle() const {
    return ms::showAllButton(int(allModels().size()), showAllModels_).value_or(QString());
}

bool AIModelsSectionPresenter::running() const { return ollama() && ollama()->isRunning(); }

QVariantList AIModelsSectionPresenter::loadedRows() const {
    QVariantList rows;
    // running() is true only with an Ollama object, so the loop can use ollama() without a second
    // test.
    if (!running()) return rows;
    for (const OllamaModel& m : ollama()->models())
        rows << QVariantMap{{QStringLiteral("name"), m.name}, {QStringLiteral("caption"), ms::loadedCaption(m)}};
    return rows;
}

QString AIModelsSectionPresenter::noneLoadedText() { return ms::noneLoadedText(); }

void AIModelsSectionPresenter::appeared() {
    if (library()) library()->refresh();
    if (ollama()) ollama()->refreshSettings();
}

} // namespace tavimo
