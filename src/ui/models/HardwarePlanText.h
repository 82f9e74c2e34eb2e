#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {
struct GPUInfo;
struct HardwareInfo;
}

namespace tavimo::hardware_plan {

// The memory in GB a Q4 model of `paramsB` billion parameters needs with a context of
// 8192 tokens and the smaller cache.
double q4NeedGB(double paramsB);
// The largest model size of the ladder (1B to 120B) that fits in `budgetGB`.
QString largestModel(double budgetGB, bool appleSilicon);

// The summary's lines, label and value.
struct Line {
    QString label;
    QString value;
};
QString processorText(const HardwareInfo& hardware);
QString memoryText(double ramGB);
QString graphicsText(const std::vector<GPUInfo>& gpus);
QString headerText(bool hasDedicatedVRAM);
// `gpusSampled`: the GPUs have been read, so an empty list means none was found and the
// "Graphics" line goes (an empty value would leave a bare label).
// `translated`: the app runs through the processor's translation layer.
std::vector<Line> summary(const HardwareInfo& hardware, const std::vector<GPUInfo>& gpus, bool gpusSampled,
                          const QString& largest, bool translated);

// What the plan is built from.
struct Machine {
    bool appleSilicon = false;
    double ramGB = 0;
    int physicalCores = 0;
    int performanceCores = 0;
    std::uint64_t physicalMemoryBytes = 0;
    std::vector<GPUInfo> gpus;
    std::optional<int> gpuSwitchMode;  // 0 built-in only, 1 discrete only, 2 automatic
    std::optional<std::int32_t> gpuWiredLimitMB;
    double gpuMemoryLimitGB = 0;
    bool hasDedicatedVRAM = false;
    bool hasGPUSwitch = false;
    bool discreteGPU = false;
    bool pauseHelpers = false;
    bool onBattery = false;
    bool autopilotOn = false;
    bool ollamaPresent = false;
    QStringList profileExplanations;
};

// What a plan item's button does.
enum class Fix { none, graphicsAutomatic, raiseGPUMemory };

struct PlanItem {
    QString icon;
    QString text;
    bool done = false;
    QString button;  // empty: no button
    Fix fix = Fix::none;

    bool hasButton() const { return !button.isEmpty() && fix != Fix::none; }
    // Open items are listed first; the done ones are gathered in a group.
    bool isOpen() const { return !done || hasButton(); }
    bool operator==(const PlanItem&) const = default;
};

std::vector<PlanItem> planItems(const Machine& machine);
// The collapsed group's label; none when nothing is done, and then no group shows.
std::optional<QString> doneGroupLabel(int doneCount);

} // namespace tavimo::hardware_plan
