/*
 * Turns one system sample into the Boost tab's gauge texts, fractions and warnings, and picks
 * which sections show. The functions are pure: they keep no state and can be called in any order.
 * Readings that may be missing arrive as optionals, and each function has its own fallback for
 * them. Hot is defined once, in isHot, which both the gauge's warning and the heat section use.
 */
#include "ui/BoostTabText.h"

#include "platform/CFormat.h"

#include <cmath>

namespace tavimo::boost_tab {

namespace {
constexpr double gib = 1073741824.0;
constexpr double mib = 1048576.0;
}

QString gpuDetail(const std::vector<GPUInfo>& gpus, const std::pair<bool, std::optional<double>>& target) {
    // The first GPU with a total decides. If its use is unknown, the loop stops and the text falls
    // back to the target's share. For example, 6442450944 of 8589934592 bytes gives "6.0/8 GB".
    for (const GPUInfo& gpu : gpus) {
        if (!gpu.totalBytes) continue;
        if (gpu.usedBytes)
            return cFormat("%.1f/%.0f GB", double(*gpu.usedBytes) / gib, double(*gpu.totalBytes) / gib);
        break;
    }
    if (target.second) return QStringLiteral("App ") + QString::number(std::lround(*target.second)) + QLatin1Char('%');
    return target.first ? QStringLiteral("App uses it") : QStringLiteral(" ");
}

double memoryFraction(std::uint64_t usedBytes, std::uint64_t totalBytes) {
    return totalBytes == 0 ? 0 : double(usedBytes) / double(totalBytes);
}

QString memoryDetail(std::uint64_t usedBytes, double ramGB) {
    // Only the use is divided, since ramGB already comes in GB.
    return cFormat("%.0f/%.0f GB", double(usedBytes) / gib, ramGB);
}

bool memoryWarns(int pressure) { return pressure >= 2; }

QString memoryTooltip(int pressure, std::uint64_t swapUsedBytes) {
    QString text = QStringLiteral("Memory pressure: ") +
                   (pressure == 2 ? QStringLiteral("busy") : pressure == 4 ? QStringLiteral("critical") : QStringLiteral("normal"));
    if (swapUsedBytes != 0) text += cFormat(", %.1f GB in swap", double(swapUsedBytes) / gib);
    return text;
}

double diskFraction(std::int64_t freeBytes, std::int64_t totalBytes) {
    // The total is signed, so the test also catches negative values. 250 free of 1000 gives 1 -
    // 0.25 = 0.75.
    return totalBytes < 1 ? 0 : 1.0 - double(freeBytes) / double(totalBytes);
}

QString diskDetail(double readPerSec, double writePerSec) {
    return cFormat("%.0f MB/s", (readPerSec + writePerSec) / mib);
}

QString diskTooltip(std::int64_t freeBytes, bool spinning) {
    QString text = cFormat("%.0f GB free", double(freeBytes) / gib);
    if (spinning) text += QStringLiteral(" – spinning hard drive");
    return text;
}

QString thermalWord(ThermalState state) {
    switch (state) {
    case ThermalState::nominal: return QStringLiteral("Cool");
    case ThermalState::fair: return QStringLiteral("Warm");
    case ThermalState::serious: return QStringLiteral("Hot – slowing down");
    case ThermalState::critical: return QStringLiteral("Very hot – slowing down");
    }
    // Reached only by a value outside the four cases above.
    return QStringLiteral("Unknown");
}

QString temperatureDetail(const ThermalReading& thermal) {
    if (!thermal.fanRPM) return thermalWord(thermal.state);
    return QString::number(std::lround(*thermal.fanRPM)) + QStringLiteral(" rpm");
}

bool isHot(ThermalState state) { return state == ThermalState::serious || state == ThermalState::critical; }

bool temperatureWarns(const ThermalReading& thermal, double heatLimitC) {
    // A missing CPU temperature counts as 0, so with a limit above 0 only the thermal state can
    // then raise the warning.
    return isHot(thermal.state) || thermal.cpuTemp.value_or(0) >= heatLimitC;
}

QString temperatureCenter(const ThermalReading& thermal) {
    if (!thermal.cpuTemp) return QStringLiteral("–");
    return QString::number(std::lround(*thermal.cpuTemp)) + QStringLiteral("°");
}

QString temperatureTooltip(const ThermalReading& thermal) {
    QStringList lines;
    if (thermal.cpuTemp) lines << cFormat("CPU %.0f °C", *thermal.cpuTemp);
    if (thermal.gpuTemp) lines << cFormat("GPU %.0f °C", *thermal.gpuTemp);
    if (thermal.fanRPM) lines << cFormat("Fan %.0f rpm", *thermal.fanRPM);
    // The status line is added without a condition, so the tooltip is not empty even when no
    // sensor answers.
    lines << QStringLiteral("Status: ") + thermalWord(thermal.state);
    return lines.join(QLatin1Char('\n'));
}

Sections sections(const SectionFacts& f) {
    Sections s;
    // This goes by the thermal state alone. A CPU at the heat limit makes temperatureWarns true
    // but doesn't open this section.
    s.heatWarning = isHot(f.thermal);
    s.memoryWarning = f.memoryWarning;
    // The guard is the one section here that Simple mode can open without a heat or memory
    // warning: a forecast or a runaway is enough.
    s.smartGuard = f.geek || f.forecast || f.runaways;
    s.sharedMemory = f.geek && f.sharedGPUMemory;
    s.ollama = f.geek && (f.ollamaInstalled || f.ollamaRunning);
    s.settings = f.geek;
    s.steps = f.geek && !f.stepsEmpty;
    s.tips = f.geek;
    return s;
}

} // namespace tavimo::boost_tab
