/*
 * Joins the hub's memory and hardware figures with the Ollama client's state for the card, and
 * sends its buttons back to whichever of the two does the work. The texts come from the
 * shared_memory_card functions. The only state kept here is the process id whose Quit awaits
 * confirmation; changing it must emit changed(), since neither hub nor client knows of it. Hub and
 * client may each be missing, so both are tested before use.
 */
#include "ui/models/SharedMemoryCardPresenter.h"

#include "app/AppModel.h"
#include "models/Ollama.h"
#include "ui/models/SharedMemoryCardText.h"

#include <cmath>

namespace tavimo {

namespace sm = shared_memory_card;

bool SharedMemoryCardPresenter::shownInPanel() const { return hub() && hub()->usesSharedGPUMemory(); }
bool SharedMemoryCardPresenter::appleSilicon() const { return hub() && hub()->hardware().isAppleSilicon; }
QString SharedMemoryCardPresenter::explanation() const {
    return hub() ? sm::explanation(appleSilicon(), hub()->hardware().ramGB) : QString();
}
QString SharedMemoryCardPresenter::cpuRowText() const {
    return hub() ? sm::cpuRowText(hub()->hardware().physicalCores) : QString();
}
// Only a reported limit counts as raised, so a missing hub and a missing limit both read false.
bool SharedMemoryCardPresenter::gpuLimitRaised() const { return hub() && sm::gpuLimitRaised(hub()->gpuWiredLimitMB()); }
QString SharedMemoryCardPresenter::gpuLimitText() const {
    return hub() ? sm::gpuLimitText(hub()->gpuMemoryLimitGB(), gpuLimitRaised()) : QString();
}

QString SharedMemoryCardPresenter::raiseLabel() const {
    if (!hub()) return {};
    // The probe divides the physical memory by 2^30, which a double carries exactly,
    // so this is the same byte count the raise itself reads.
    return sm::raiseLabel(std::uint64_t(std::llround(hub()->hardware().ramGB * 1073741824.0)));
}

QString SharedMemoryCardPresenter::memoryText() const {
    return hub() ? sm::memoryText(hub()->freeMemoryBytes(), hub()->usableModelMemoryGB()) : QString();
}

bool SharedMemoryCardPresenter::ollamaShown() const { return ollama() && (ollama()->isInstalled() || ollama()->isRunning()); }
bool SharedMemoryCardPresenter::tuned() const { return ollama() && sm::tuned(ollama()->appliedSettings()); }
// With no client tuned() is false, so the text says not tuned.
QString SharedMemoryCardPresenter::tuningText() const { return sm::tuningText(tuned()); }
QString SharedMemoryCardPresenter::tuneTitle() const { return sm::tuneButtonTitle(ollama() && ollama()->isApplying()); }
bool SharedMemoryCardPresenter::tuneEnabled() const {
    return ollama() && sm::tuneButtonEnabled(ollama()->isApplying(), ollama()->isRunning());
}

int SharedMemoryCardPresenter::modelRow() const {
    // The enum travels as an int because the property is one; modelText() casts it back.
    if (!ollama()) return int(sm::ModelRow::none);
    return int(sm::modelRow(ollama()->loadedModel().has_value(), ollama()->isPreloading(),
                            ollama()->lastUsedModel().has_value(), ollama()->isRunning()));
}

QString SharedMemoryCardPresenter::modelText() const {
    // The dereferences below rest on modelRow(): it yields `loaded` only when loadedModel() has a
    // value and `preloadable` only when lastUsedModel() has one. `preloading` promises no name, so
    // that case passes the optional on whole.
    switch (sm::ModelRow(modelRow())) {
    case sm::ModelRow::loaded: return sm::loadedText(*ollama()->loadedModel());
    case sm::ModelRow::preloading: return sm::preloadingText(ollama()->lastUsedModel());
    case sm::ModelRow::preloadable: return sm::notLoadedText(*ollama()->lastUsedModel());
    case sm::ModelRow::none: break;
    }
    return {};
}

QVariantList SharedMemoryCardPresenter::idleRows() const {
    QVariantList rows;
    if (!hub()) return rows;
    // Keeps the hub's order. With no confirmation pending, the empty optional equals no pid, so
    // every row has `confirming` false; otherwise only the row with the stored pid has it true.
    for (const MemoryHog& hog : hub()->idleMemoryHogs())
        rows << QVariantMap{{QStringLiteral("pid"), hog.pid},
                            {QStringLiteral("name"), hog.name},
                            {QStringLiteral("size"), sm::hogSizeText(hog.bytes)},
                            {QStringLiteral("help"), sm::quitHelp(hog.name)},
                            {QStringLiteral("confirming"), confirmQuitPID_ == hog.pid}};
    return rows;
}

void SharedMemoryCardPresenter::raiseGPUMemory() {
    if (hub()) hub()->raiseGPUMemoryLimit();
}

void SharedMemoryCardPresenter::tune() {
    // Also vouches for the client, since tuneEnabled() is false without one; the calls below need
    // no null test.
    if (!tuneEnabled()) return;
    // Must come before applySettings(), which takes no argument and so has to find the tuning in
    // the client already. The whole set is replaced, so edits not yet applied are lost.
    ollama()->setSettings(sm::sharedMemoryTuning());
    ollama()->applySettings();
}

void SharedMemoryCardPresenter::preload() {
    // Does nothing until a last used model is known, as there would be no name to load.
    if (ollama() && ollama()->lastUsedModel()) ollama()->preload(*ollama()->lastUsedModel());
}

void SharedMemoryCardPresenter::askQuit(int pid) {
    // A single id is stored, so asking for pid 20 while pid 10 waits moves the confirmation to 20.
    confirmQuitPID_ = pid;
    emit changed();
}

void SharedMemoryCardPresenter::quitNow(int pid) {
    if (hub()) hub()->quitApp(pid);
    // Runs with or without a hub, and its changed() makes the view read the rows again without the
    // confirmation.
    cancelQuit();
}

void SharedMemoryCardPresenter::cancelQuit() {
    confirmQuitPID_.reset();
    emit changed();
}

} // namespace tavimo
