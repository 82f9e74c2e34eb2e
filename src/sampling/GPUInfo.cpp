/*
 * Copies the registry's cards into GPUInfo records and orders them by their own memory. When the
 * registry gives no list, the result is empty, the same as for a list without cards.
 */
#include "sampling/GPUInfo.h"

#include "platform/GPURegistry.h"

#include <algorithm>

namespace tavimo {

std::vector<GPUInfo> GPUInfo::probeAll(const GPURegistry& registry) {
    std::vector<GPUInfo> gpus;
    const std::optional<std::vector<GPUCard>> cards = registry.cards();
    if (!cards) return gpus;
    for (const GPUCard& card : *cards) {
        GPUInfo gpu;
        gpu.id = card.id;
        // The fallback applies only when the name is absent; an empty name stays empty.
        gpu.name = card.name.value_or(QStringLiteral("Graphics"));
        gpu.usedBytes = card.usedBytes;
        gpu.totalBytes = card.totalBytes;
        gpu.utilization = card.busyPercent;
        gpus.push_back(std::move(gpu));
    }
    // Totals of 8, none and 16 come out as 16, 8, none. The comparison must stay strict, as
    // sorting requires: equal sizes are "less" in neither direction.
    std::stable_sort(gpus.begin(), gpus.end(), [](const GPUInfo& a, const GPUInfo& b) {
        return a.totalBytes.value_or(0) > b.totalBytes.value_or(0);
    });
    return gpus;
}

} // namespace tavimo
