/*
 * Turns plain readings into the short lines under the stage tabs. The functions hold no state:
 * each result depends only on its arguments. Colours leave here as names, so the view resolves
 * them in its own theme.
 */
#include "ui/StageTabsText.h"

#include "network/NetworkMonitor.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CFormat.h"

namespace tavimo::stage_tabs {

namespace {
constexpr double gib = 1073741824.0;
}

// The order of the tests is the priority: cooling hides a running boost, and a boost hides the
// Autopilot state.
StatusLine boostStatus(bool heatGuardActive, bool busy, const std::optional<QString>& targetName, bool autopilotOn) {
    if (heatGuardActive) return {QStringLiteral("Cooling down"), QStringLiteral("orange")};
    if (busy) return {QStringLiteral("Boosting ") + targetName.value_or(QStringLiteral("an app")), QStringLiteral("stageBoost")};
    if (!autopilotOn) return {QStringLiteral("Autopilot off"), QStringLiteral("secondary")};
    return {QStringLiteral("Autopilot watching"), QStringLiteral("good")};
}

QString vramStatus(const std::vector<GPUInfo>& gpus, std::uint64_t memoryUsedBytes, double ramGB) {
    // Only the first GPU with a known total counts; a later one is not tried.
    for (const GPUInfo& gpu : gpus) {
        if (!gpu.totalBytes) continue;
        if (gpu.usedBytes)
            return cFormat("%.1f of %.0f GB VRAM used", double(*gpu.usedBytes) / gib, double(*gpu.totalBytes) / gib);
        // A GPU with a total but no use figure ends the search and falls through to the memory
        // line.
        break;
    }
    return cFormat("%.0f of %.0f GB memory used", double(memoryUsedBytes) / gib, ramGB);
}

StatusLine diskStatus(std::int64_t freeBytes, std::int64_t totalBytes) {
    // Zero and negative figures both count as not measured yet.
    if (freeBytes < 1) return {QStringLiteral("Measuring…"), QStringLiteral("secondary")};
    // The total is tested first to avoid dividing by zero; an unknown total never reads as full.
    // With 50 of 1000 bytes free the used share is 0.95, so red; with 200 free it is 0.8, so good.
    const bool full = totalBytes > 0 && 1.0 - double(freeBytes) / double(totalBytes) > 0.9;
    return {byteCountText(freeBytes) + QStringLiteral(" free"), full ? QStringLiteral("red") : QStringLiteral("good")};
}

QString networkStatus(double downPerSec, double upPerSec) {
    return QStringLiteral("↓ ") + NetworkMonitor::rateText(downPerSec) + QStringLiteral(" · ↑ ") +
           NetworkMonitor::rateText(upPerSec);
}

} // namespace tavimo::stage_tabs
