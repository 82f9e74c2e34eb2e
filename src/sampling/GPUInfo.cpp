#include "sampling/GPUInfo.h"

#include "platform/CommandRunner.h"
#include "platform/macos/Pmset.h"
#include "sampling/Runners.h"

#include <algorithm>

namespace tavimo {

namespace {

std::optional<std::uint64_t> firstUnsigned(const QVariantMap& table, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto n = registryUnsigned(table.value(QLatin1String(key)))) return n;
    return std::nullopt;
}

} // namespace

// The busiest-GPU reading and the GPU list both take the first of these that a
// driver reports.
std::optional<double> acceleratorUtilization(const QVariantMap& statistics) {
    for (const char* key : {"Device Utilization %", "GPU Activity(%)", "Renderer Utilization %"})
        if (auto n = registryNumber(statistics.value(QLatin1String(key)))) return n;
    return std::nullopt;
}

std::optional<QString> GPUInfo::modelName(const Accelerator& entry) {
    const QVariant model = entry.searchUp(QStringLiteral("model"));
    if (model.metaType().id() == QMetaType::QString) return model.toString();
    if (model.metaType().id() == QMetaType::QByteArray) {
        QByteArray bytes = model.toByteArray();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0) bytes.truncate(zero);
        const QString text = stringFromData(bytes);
        if (!text.isEmpty()) return text;
    }
    return std::nullopt;
}

std::vector<GPUInfo> GPUInfo::probeAll(const GPURegistry& registry) {
    std::vector<GPUInfo> gpus;
    const std::optional<std::vector<Accelerator>> accelerators = registry.accelerators();
    if (!accelerators) return gpus;
    for (const Accelerator& entry : *accelerators) {
        if (!entry.properties) continue;
        const QVariant statsValue = entry.properties->value(QStringLiteral("PerformanceStatistics"));
        const QVariantMap stats = statsValue.metaType().id() == QMetaType::QVariantMap ? statsValue.toMap()
                                                                                      : QVariantMap();
        GPUInfo gpu;
        gpu.id = entry.id;
        gpu.name = modelName(entry).value_or(QStringLiteral("Graphics"));
        bool sharesMemory = gpu.name.contains(QLatin1String("intel"), Qt::CaseInsensitive)
            || gpu.name.contains(QLatin1String("apple"), Qt::CaseInsensitive);

        if (!sharesMemory) {
            const std::optional<std::uint64_t> used = firstUnsigned(stats, {"vramUsedBytes", "inUseVidMemoryBytes"});
            const std::optional<std::uint64_t> free = registryUnsigned(stats.value(QStringLiteral("vramFreeBytes")));
            if (used && free) {
                gpu.usedBytes = used;
                gpu.totalBytes = *used + *free;
            } else if (const auto mb = registryUnsigned(entry.searchUp(QStringLiteral("VRAM,totalMB")))) {
                gpu.usedBytes = used;
                gpu.totalBytes = *mb << 20;
            } else {
                sharesMemory = true;
            }
        }
        if (sharesMemory)
            gpu.usedBytes = firstUnsigned(stats, {"In use system memory", "inUseSystemMemory"});
        gpu.utilization = acceleratorUtilization(stats);
        gpus.push_back(std::move(gpu));
    }
    std::stable_sort(gpus.begin(), gpus.end(), [](const GPUInfo& a, const GPUInfo& b) {
        return a.totalBytes.value_or(0) > b.totalBytes.value_or(0);
    });
    return gpus;
}

std::optional<int> currentGPUSwitch() {
    return pmset::gpuSwitchMode(runProcess(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("-g")}).output);
}

} // namespace tavimo
