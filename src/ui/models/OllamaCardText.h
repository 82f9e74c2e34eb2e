#pragma once

#include "models/OllamaModel.h"
#include "models/OllamaSettings.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavimo::ollama_card {

// Of the two speed results, the one present, else the later one (the normal one on a tie).
std::optional<OllamaSpeed> latestSpeed(const std::optional<OllamaSpeed>& normal,
                                       const std::optional<OllamaSpeed>& boosted);
// "40.0 tokens/s".
QString speedText(double tokensPerSecond);
// The line under the shown result: both figures and the gain when both results name
// the same model, else the hint to test the other way.
QString speedComparison(const OllamaSpeed& shown, const std::optional<OllamaSpeed>& normal,
                        const std::optional<OllamaSpeed>& boosted);

// "4.7 GB · Q4_K_M".
QString sizeText(const OllamaModel& model);
// The part of the model on the GPU, 0…1.
double gpuFraction(const OllamaModel& model);
QString placementText(const OllamaModel& model, bool appleSilicon);
// When the server unloads the model, seen from `now`; empty when it does not say.
QString unloadText(const OllamaModel& model, const QDateTime& now);

// How many of the four speed settings are on (the chat length is not one of them).
int settingsOnCount(const OllamaSettings& applied);
// The coupled switches: flash attention off takes the smaller cache with it, and the
// smaller cache on needs flash attention.
OllamaSettings withFlashAttention(OllamaSettings settings, bool on);
OllamaSettings withSmallerCache(OllamaSettings settings, bool on);
// Apply runs only when something changed and no apply runs.
bool applyEnabled(const OllamaSettings& settings, const OllamaSettings& applied, bool applying);

} // namespace tavimo::ollama_card
