/*
 * Holds the calculations and wording behind the models list, as functions without state. allModels
 * merges and sorts the models, memoryNeed estimates one model's memory, and the caller has that
 * figure judged as a ModelFit, which fitBadge turns into text, symbol and colour. shownCount and
 * showAllButton share one row limit, so the button exists just when rows can be hidden. Sizes in
 * bytes are divided by 2^30 although the texts say GB.
 */
#include "ui/models/AIModelsSectionText.h"

#include "models/ModelFit.h"
#include "models/OllamaModel.h"
#include "models/OllamaSettings.h"
#include "platform/CFormat.h"

#include <algorithm>
#include <cmath>

namespace tavimo::ai_models_section {

namespace {
constexpr double kGiB = 1073741824.0;
constexpr int kCollapsedRows = 6;
}

QList<LocalModel> allModels(const QStringList& installed, const QHash<QString, qint64>& sizes,
                            const QHash<QString, double>& params, const QHash<QString, QString>& quant,
                            const QList<LocalModel>& lmStudio) {
    QList<LocalModel> list;
    list.reserve(installed.size() + lmStudio.size());
    for (const QString& name : installed) {
        LocalModel m;
        m.name = name;
        m.source = QStringLiteral("Ollama");
        m.fileBytes = sizes.value(name, 0);
        // Parameters and quantization stay unset when the server did not report them; memoryNeed
        // then estimates the parameters and caption leaves the part out.
        if (auto p = params.constFind(name); p != params.cend()) m.paramsB = *p;
        if (auto q = quant.constFind(name); q != quant.cend()) m.quant = *q;
        list << m;
    }
    list << lmStudio;
    // The comparison must stay a strict >; with >= equal sizes would break the ordering the sort
    // requires.
    std::stable_sort(list.begin(), list.end(),
                     [](const LocalModel& a, const LocalModel& b) { return a.fileBytes > b.fileBytes; });
    return list;
}

Need memoryNeed(const LocalModel& model, const OllamaSettings& applied) {
    const double fileGB = double(model.fileBytes) / kGiB;
    // Without a parameter count it is worked back from the file: at 4.5 bits per weight, 4.5e9
    // bytes hold 8 billion.
    const double p = model.paramsB ? *model.paramsB : double(model.fileBytes) * 8.0 / bitsPerWeight(model.quant) / 1e9;
    // A context length of 0 or less falls back to 4096.
    const double ctx = applied.contextLength > 0 ? double(applied.contextLength) : 4096.0;
    const double kv = applied.smallerCache ? 0.5 : 1.0;
    // The cache grows in step with the context but more slowly than the parameters, which count as
    // 0.5 billion at least. For 8 billion at 4096 the power is 1, giving 0.125 × 4 = 0.5 GB; with
    // a 4 GiB file the need is 4 + 0.6 + 0.5 = 5.1, or 4.85 with the smaller cache.
    const double cache = 0.125 * std::pow(std::max(0.5, p) * 0.125, 0.6) * ctx / 1024.0 * kv;
    return {fileGB + 0.6 + cache, ctx};
}

QString caption(const LocalModel& model, double needGB) {
    QStringList parts{model.source};
    if (model.paramsB) parts << cFormat("%gB", *model.paramsB);
    if (model.quant) parts << *model.quant;
    parts << cFormat("needs ~%.1f GB", needGB);
    return parts.join(QStringLiteral(" · "));
}

QString budgetLine(bool appleSilicon, double gpuMemoryLimitGB, double ramGB) {
    return appleSilicon ? cFormat("GPU can use %.0f GB", gpuMemoryLimitGB)
                        : cFormat("CPU · %.0f GB RAM", ramGB);
}

QString tunedSummary(bool appleSilicon) {
    return QStringLiteral("Ollama is tuned for speed, your last model is preloaded, the chat length keeps the model ") +
           (appleSilicon ? QStringLiteral("on the GPU") : QStringLiteral("in memory")) +
           QStringLiteral(", and unused models are unloaded when memory is needed.");
}

QString tuningLabel(bool autopilotOn) {
    return autopilotOn ? QStringLiteral("Tuned by Autopilot") : QStringLiteral("Autopilot off – nothing is tuned");
}

QString tuningHelp(bool autopilotOn, bool appleSilicon) {
    return autopilotOn ? tunedSummary(appleSilicon) : QStringLiteral("Turn Autopilot on in Boost settings.");
}

std::optional<QString> lastActionLine(bool autopilotOn, const std::optional<QString>& lastAction) {
    if (!autopilotOn) return std::nullopt;
    return lastAction;
}

Badge fitBadge(ModelFit fit) {
    switch (fit) {
    case ModelFit::fullyOnGPU:
        return {QStringLiteral("Runs fully on GPU"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"),
                QStringLiteral("The whole model fits in the memory the GPU can use, so it runs at full speed.")};
    case ModelFit::partlyOnCPU:
        return {QStringLiteral("Partly on CPU"), QStringLiteral("circle.lefthalf.filled"), QStringLiteral("orange"),
                QStringLiteral("It fits in the Mac's memory but not all of it in the GPU's share, so part runs on the "
                               "CPU and it's slower. Raising GPU memory or a smaller version helps.")};
    case ModelFit::fitsInRAM:
        return {QStringLiteral("Fits in RAM (CPU)"), QStringLiteral("cpu"), QStringLiteral("blue"),
                QStringLiteral("AI apps run on the CPU on Intel Macs; this model fits in memory with room to spare.")};
    // Leaves the switch for the return below, which also answers for a value that matches no case.
    case ModelFit::tooBig: break;
    }
    return {QStringLiteral("Too big"), QStringLiteral("xmark.octagon.fill"), QStringLiteral("red"),
            QStringLiteral("It needs more memory than the Mac has free for it, so the Mac would swap to disk and it "
                           "would be very slow. Use a smaller or more compressed (Q4) version.")};
}

QString emptyText(bool ollamaRunning) {
    return ollamaRunning ? QStringLiteral("No models found.")
                         : QStringLiteral("Open Ollama or LM Studio to see your models.");
}

int shownCount(int total, bool showAll) {
    // Six rows stay six; a seventh is the first to be hidden.
    return showAll || total <= kCollapsedRows ? total : kCollapsedRows;
}

std::optional<QString> showAllButton(int total, bool showAll) {
    if (total <= kCollapsedRows) return std::nullopt;
    return showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all %1").arg(total);
}

QString loadedCaption(const OllamaModel& model) {
    // A size of 0 would divide by zero, so the share is then 0, and the clamp keeps it between 0
    // and 1. With 4 GiB in total and 2.5 GiB in VRAM, 62.5 rounds up to 63.
    const double share =
        model.sizeBytes > 0 ? std::clamp(double(model.vramBytes) / double(model.sizeBytes), 0.0, 1.0) : 0.0;
    return cFormat("%.1f GB · %d%% GPU", double(model.sizeBytes) / kGiB, int(std::lround(share * 100.0)));
}

QString noneLoadedText() { return QStringLiteral("No model loaded – VRAM is free."); }

} // namespace tavimo::ai_models_section
