/*
 * Stateless wording and small rules for the shared memory card: its sentences and button titles,
 * the tuning it applies, and the choice of the model row. Sizes come in as bytes, MB or GB, and
 * each function converts to GB itself. The presenter feeds these functions and casts the row enum
 * to an int for the view, so the order of the ModelRow values matters outside this code too.
 */
#include "ui/models/SharedMemoryCardText.h"

#include "app/GPUMemory.h"
#include "app/OllamaWatch.h"
#include "models/OllamaModel.h"
#include "platform/CFormat.h"

#include <cmath>

namespace tavimo::shared_memory_card {

namespace {
// Bytes in one GB as the card counts it, 2^30. A double, so the divisions below keep their
// fractions.
constexpr double kGiB = 1073741824.0;
}

QString explanation(bool appleSilicon, double ramGB) {
    // Rounded to whole GB for the sentence: 15.8 reads "16 GB".
    const long n = std::lround(ramGB);
    if (appleSilicon)
        return QStringLiteral("The GPU shares the Mac's %1 GB of RAM, so free RAM is your VRAM. Autopilot keeps as "
                              "much of it as possible for the AI and runs the model on the GPU.")
            .arg(n);
    return QStringLiteral("The built-in graphics share the Mac's %1 GB of RAM. AI models run on the CPU and live in "
                          "RAM, so free RAM and CPU time are what count.")
        .arg(n);
}

QString cpuRowText(int physicalCores) {
    return QStringLiteral("AI runs on the CPU here. Boost gives it all %1 cores and top priority.").arg(physicalCores);
}

// The test for a value comes first; an empty optional must not be dereferenced.
bool gpuLimitRaised(const std::optional<std::int32_t>& wiredLimitMB) { return wiredLimitMB && *wiredLimitMB >= 1; }

QString gpuLimitText(double limitGB, bool raised) {
    // Shows whole GB only, so a limit of 10.67 reads "11 GB".
    return cFormat("The GPU can use up to %.0f GB of RAM%s", limitGB, raised ? " (raised)" : "");
}

QString raiseLabel(std::uint64_t physicalMemoryBytes) {
    // The target comes in MB, so 1024 turns it into GB: 12288 MB reads "Raise to 12 GB".
    return cFormat("Raise to %.0f GB", double(GPUMemory::raisedLimitMB(physicalMemoryBytes)) / 1024.0);
}

QString memoryText(std::uint64_t freeBytes, double usableModelMemoryGB) {
    // The free memory keeps one decimal and the model size none: 6,979,321,856 bytes and 8.3 give
    // "6.5 GB" and "about 8 GB".
    return cFormat("%.1f GB of RAM free now – models up to about %.0f GB run well on this Mac.",
                             double(freeBytes) / kGiB, usableModelMemoryGB);
}

OllamaSettings sharedMemoryTuning() {
    // Sets each field the tuning relies on, so the result does not hang on the defaults of
    // OllamaSettings for them.
    OllamaSettings s;
    s.keepAlive = OllamaSettings::KeepAlive::hour;
    s.flashAttention = true;
    s.smallerCache = true;
    s.oneModelAtATime = true;
    s.contextLength = 0;
    return s;
}

// Expects the settings in force, not edited ones; otherwise the card would claim the tuning before
// it was applied.
bool tuned(const OllamaSettings& applied) { return applied.flashAttention && applied.smallerCache; }

QString tuningText(bool isTuned) {
    return isTuned ? QStringLiteral("Ollama tuned for shared memory: flash attention and a smaller working memory, so "
                                    "more of the model fits.")
                   : QStringLiteral("Ollama isn't tuned for shared memory yet.");
}

QString tuneButtonTitle(bool applying) { return applying ? QStringLiteral("Tuning…") : QStringLiteral("Tune Ollama"); }

// Needs a running server as well, so an installed but stopped Ollama leaves the button disabled.
bool tuneButtonEnabled(bool applying, bool running) { return !applying && running; }

ModelRow modelRow(bool loaded, bool preloading, bool hasLastUsed, bool running) {
    // The order sets the priority: a model in memory wins over a preload still running, and both
    // win over the offer to preload. A last used model alone is not enough; with the server
    // stopped the row is `none`.
    if (loaded) return ModelRow::loaded;
    if (preloading) return ModelRow::preloading;
    if (hasLastUsed && running) return ModelRow::preloadable;
    return ModelRow::none;
}

QString loadedText(const OllamaModel& model) {
    return model.name + QStringLiteral(" is in memory, ") + gpuShareText(model) +
           QStringLiteral(" – answers start right away.");
}

QString preloadingText(const std::optional<QString>& lastUsedModel) {
    // Without a known name the line reads "Preloading the model into memory…".
    return QStringLiteral("Preloading ") + lastUsedModel.value_or(QStringLiteral("the model")) +
           QStringLiteral(" into memory…");
}

QString notLoadedText(const QString& lastUsedModel) { return lastUsedModel + QStringLiteral(" isn't loaded."); }

// One decimal of 2^30 bytes: 1,288,490,189 bytes read "1.2 GB", and anything under about 0.05 GB
// reads "0.0 GB".
QString hogSizeText(std::uint64_t bytes) { return cFormat("%.1f GB", double(bytes) / kGiB); }

QString quitHelp(const QString& name) {
    return QStringLiteral("Asks ") + name + QStringLiteral(" to quit – it can ask you to save.");
}

} // namespace tavimo::shared_memory_card
