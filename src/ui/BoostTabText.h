#pragma once

#include "sampling/GPUInfo.h"
#include "sampling/ThermalReading.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo::boost_tab {

// The Boost tab's gauge texts and warnings, from one system sample.

// "3.2/8 GB" of the first GPU with a known total and use; else the target's GPU share
// ("App 42%"), "App uses it" without a share, or " " (which keeps the line's height).
// `target` is the hub's answer: whether the target uses the GPU, and its share.
QString gpuDetail(const std::vector<GPUInfo>& gpus, const std::pair<bool, std::optional<double>>& target);
// used ÷ total; 0 without a total.
double memoryFraction(std::uint64_t usedBytes, std::uint64_t totalBytes);
QString memoryDetail(std::uint64_t usedBytes, double ramGB);
bool memoryWarns(int pressure);
// "Memory pressure: busy, 1.5 GB in swap".
QString memoryTooltip(int pressure, std::uint64_t swapUsedBytes);
// The used share of the disk; 0 for a total below 1.
double diskFraction(std::int64_t freeBytes, std::int64_t totalBytes);
QString diskDetail(double readPerSec, double writePerSec);
QString diskTooltip(std::int64_t freeBytes, bool spinning);
// "Cool", "Warm", "Hot – slowing down", "Very hot – slowing down".
QString thermalWord(ThermalState state);
// The fan speed when known ("1800 rpm"), else the thermal-state word.
QString temperatureDetail(const ThermalReading& thermal);
// Serious or critical, or a CPU temperature at the heat limit or above.
bool temperatureWarns(const ThermalReading& thermal, double heatLimitC);
// "72°", or "–" without a CPU temperature.
QString temperatureCenter(const ThermalReading& thermal);
// "CPU 72 °C", "GPU 60 °C", "Fan 1800 rpm" (each when known) and "Status: Cool", one a line.
QString temperatureTooltip(const ThermalReading& thermal);
// The Mac is hot and the system slows it down (serious or critical).
bool isHot(ThermalState state);

// Which sections of the tab's scrolling part show. The target-app card and the
// Autopilot card always do.
struct SectionFacts {
    bool geek = false;
    ThermalState thermal = ThermalState::nominal;
    bool memoryWarning = false;
    bool forecast = false;
    bool runaways = false;
    bool sharedGPUMemory = false;
    bool ollamaInstalled = false;
    bool ollamaRunning = false;
    bool stepsEmpty = true;
};
struct Sections {
    bool heatWarning = false;
    bool memoryWarning = false;
    bool smartGuard = false;
    bool sharedMemory = false;
    bool ollama = false;
    bool settings = false;
    bool steps = false;
    bool tips = false;
    bool operator==(const Sections&) const = default;
};
Sections sections(const SectionFacts& facts);

} // namespace tavimo::boost_tab
