/*
 * Stateless functions that turn the client's models, speeds and settings into the card's texts,
 * numbers and next settings. Results depend on the arguments alone; even the current time is
 * passed in. Two of them build on others' rules: placementText() rounds what gpuFraction()
 * returns, and the two with... functions keep the smaller cache from being switched on without
 * flash attention.
 */
#include "ui/models/OllamaCardText.h"

#include "platform/CFormat.h"

#include <algorithm>
#include <cmath>

namespace tavimo::ollama_card {

std::optional<OllamaSpeed> latestSpeed(const std::optional<OllamaSpeed>& normal,
                                       const std::optional<OllamaSpeed>& boosted) {
    // With both missing this returns the empty `boosted`, so the caller gets no speed at all.
    if (!normal) return boosted;
    if (!boosted) return normal;
    return boosted->date > normal->date ? boosted : normal;
}

QString speedText(double tokensPerSecond) { return cFormat("%.1f tokens/s", tokensPerSecond); }

QString speedComparison(const OllamaSpeed& shown, const std::optional<OllamaSpeed>& normal,
                        const std::optional<OllamaSpeed>& boosted) {
    // Speeds of different models say nothing about Boost, and a normal speed of 0 would divide by
    // zero; both cases get the hint instead.
    if (normal && boosted && normal->model == boosted->model && normal->tokensPerSecond > 0) {
        // From 40 to 50 tokens/s is 10 / 40 * 100 = 25, shown as "+25%". From 40 to 30 gives -25,
        // which prints its own minus sign, so only p >= 0 needs a sign added.
        const long p = std::lround((boosted->tokensPerSecond - normal->tokensPerSecond) / normal->tokensPerSecond * 100);
        return cFormat("Without Boost %.1f · with Boost %.1f (%s%ld%%)", normal->tokensPerSecond,
                                 boosted->tokensPerSecond, p >= 0 ? "+" : "", p);
    }
    return shown.boosted ? QStringLiteral("With Boost on. Turn Boost off and test again to compare.")
                         : QStringLiteral("Without Boost. Turn on Boost and test again to compare.");
}

QString sizeText(const OllamaModel& model) {
    // GB here means 2^30 bytes: 5,046,586,573 bytes read "4.7 GB".
    QString text = cFormat("%.1f GB", double(model.sizeBytes) / 1'073'741'824.0);
    if (model.quantization && !model.quantization->isEmpty()) text += QStringLiteral(" · ") + *model.quantization;
    return text;
}

double gpuFraction(const OllamaModel& model) {
    // An unknown or zero size would divide by zero. The clamp below keeps the result at 1 even
    // when the GPU figure exceeds the size.
    if (model.sizeBytes < 1) return 0;
    return std::clamp(double(model.vramBytes) / double(model.sizeBytes), 0.0, 1.0);
}

QString placementText(const OllamaModel& model, bool appleSilicon) {
    // Tests the raw bytes before any rounding, so on Intel a tiny GPU share skips this text and
    // can still end as "100% on the CPU" below.
    if (!appleSilicon && model.vramBytes == 0) return QStringLiteral("On the CPU (Ollama uses the CPU on Intel Macs)");
    const long p = std::lround(gpuFraction(model) * 100);
    // From 98.6%, rounded to 99, the model counts as fully on the GPU. A share of 0.4% rounds to 0
    // and counts as CPU only. Between them both parts show: 0.75 gives 75% and 25%, which add up
    // to 100 because the second is derived from the first.
    if (p >= 99) return QStringLiteral("100% on the GPU – fastest");
    if (p == 0) return QStringLiteral("100% on the CPU");
    return QStringLiteral("%1% GPU · %2% CPU").arg(p).arg(100 - p);
}

QString unloadText(const OllamaModel& model, const QDateTime& now) {
    if (!model.expiresAt) return {};
    const double t = double(now.msecsTo(*model.expiresAt)) / 1000.0;
    // More than 365 days ahead is treated as no unloading at all.
    if (t > 31'536'000) return QStringLiteral("Stays loaded");
    if (t <= 0) return QStringLiteral("Unloading…");
    // Rounds up, so the text never promises less time than is left: 90 s read "2 min", exactly
    // 3600 s still "60 min", and 5400 s "2 h".
    if (t > 3600) return QStringLiteral("Unloads in %1 h").arg(long(std::ceil(t / 3600)));
    return QStringLiteral("Unloads in %1 min").arg(long(std::ceil(t / 60)));
}

int settingsOnCount(const OllamaSettings& applied) {
    return int(applied.keepAlive != OllamaSettings::KeepAlive::normal) + int(applied.flashAttention) +
           int(applied.smallerCache) + int(applied.oneModelAtATime);
}

OllamaSettings withFlashAttention(OllamaSettings settings, bool on) {
    // Works on its own copy. Switching on leaves the smaller cache as it was; it does not come
    // back by itself.
    settings.flashAttention = on;
    if (!on) settings.smallerCache = false;
    return settings;
}

OllamaSettings withSmallerCache(OllamaSettings settings, bool on) {
    settings.smallerCache = on;
    if (on) settings.flashAttention = true;
    return settings;
}

bool applyEnabled(const OllamaSettings& settings, const OllamaSettings& applied, bool applying) {
    return !applying && settings != applied;
}

} // namespace tavimo::ollama_card
