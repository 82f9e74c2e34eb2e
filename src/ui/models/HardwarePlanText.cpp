/*
 * Works out what the machine can run and words it for the card. planItems walks the Machine from
 * top to bottom and appends its steps in order: a graphics warning first, then one of three
 * branches (Apple silicon, shared memory, own VRAM), then lines that don't depend on the graphics
 * memory. A step's done flag says whether it is already taken care of, and a Fix value marks one
 * that a button can carry out. largestModel tries a ladder of sizes against a memory budget, with
 * q4NeedGB giving the need. The functions here only read their arguments and change no settings.
 */
#include "ui/models/HardwarePlanText.h"

#include "app/GPUMemory.h"
#include "models/ModelFit.h"
#include "platform/CFormat.h"
#include "sampling/GPUInfo.h"
#include "sampling/HardwareInfo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavimo::hardware_plan {

namespace {

constexpr double kGiB = 1073741824.0;
// Model sizes people run, in billions of parameters, smallest first.
constexpr std::array<double, 12> kLadder{1, 3, 4, 7, 8, 12, 14, 22, 27, 32, 70, 120};

QString unloadText() { return QStringLiteral("Unused models are unloaded when memory is needed."); }

} // namespace

// Uses the cache formula of memoryNeed, fixed at a context of 8192 and the half-size cache. For 8
// billion the power is 1, so the cache is 0.125 × 8 × 0.5 = 0.5 GB, and 1.1 GB come on top of the
// weights.
double q4NeedGB(double paramsB) {
    const double weights = paramsB * 1e9 * bitsPerWeight(QStringLiteral("Q4_K_M")) / 8.0 / kGiB;
    const double cache = 0.125 * std::pow(std::max(0.5, paramsB) * 0.125, 0.6) * 8192.0 / 1024.0 * 0.5;
    return weights + cache + 0.6;
}

QString largestModel(double budgetGB, bool appleSilicon) {
    std::optional<double> largest;
    // The sizes ascend, so the last one that fits is the largest; a ladder out of order would give
    // a wrong answer. An exact fit counts.
    for (const double p : kLadder)
        if (budgetGB >= q4NeedGB(p)) largest = p;
    if (!largest) return QStringLiteral("Only tiny models (under 1B)");
    return cFormat("Up to ~%.0fB (Q4) %s", *largest, appleSilicon ? "on the GPU" : "on the CPU");
}

QString processorText(const HardwareInfo& hardware) {
    QString text = hardware.displayName() + QStringLiteral(" · %1 cores").arg(hardware.physicalCores);
    if (hardware.isAppleSilicon && hardware.performanceCores > 0)
        text += QStringLiteral(" (%1 fast)").arg(hardware.performanceCores);
    return text;
}

QString memoryText(double ramGB) { return cFormat("%.0f GB", ramGB); }

QString graphicsText(const std::vector<GPUInfo>& gpus) {
    if (gpus.empty()) return QStringLiteral("Reading…");
    QStringList parts;
    for (const GPUInfo& gpu : gpus)
        parts << (gpu.totalBytes ? gpu.name + cFormat(" (%.0f GB VRAM)", double(*gpu.totalBytes) / kGiB)
                                 : gpu.name + QStringLiteral(" (shares RAM)"));
    return parts.join(QStringLiteral(", "));
}

QString headerText(bool hasDedicatedVRAM) {
    return hasDedicatedVRAM ? QStringLiteral("Has VRAM") : QStringLiteral("Shares RAM");
}

std::vector<Line> summary(const HardwareInfo& hardware, const std::vector<GPUInfo>& gpus, bool gpusSampled,
                          const QString& largest, bool translated) {
    std::vector<Line> lines{{QStringLiteral("Processor"), processorText(hardware)},
                            {QStringLiteral("Memory"), memoryText(hardware.ramGB)}};
    // Before the first sample an empty list shows as "Reading…"; after it, an empty list means no
    // Graphics line.
    if (!gpus.empty() || !gpusSampled) lines.push_back({QStringLiteral("Graphics"), graphicsText(gpus)});
    lines.push_back({QStringLiteral("AI models"), largest});
    if (hardware.isAppleSilicon && translated)
        lines.push_back({QStringLiteral("App"), QStringLiteral("Running through Rosetta – rebuild for full speed")});
    return lines;
}

std::vector<PlanItem> planItems(const Machine& m) {
    std::vector<PlanItem> items;
    // Text and button are taken by value and moved into the step; leaving out the last two
    // arguments makes a step with no button and no fix.
    auto add = [&](const char* icon, QString text, bool done, QString button = {}, Fix fix = Fix::none) {
        items.push_back({QString::fromLatin1(icon), std::move(text), done, std::move(button), fix});
    };

    // A mode that was not read gives no warning, and neither does a Mac with a graphics switch. A
    // mode other than 1 and 2 reads as built-in only.
    if (m.gpuSwitchMode && *m.gpuSwitchMode != 2 && !m.hasGPUSwitch)
        add("exclamationmark.triangle",
            QStringLiteral("Graphics switching is forced to ") +
                (*m.gpuSwitchMode == 1 ? QStringLiteral("discrete only") : QStringLiteral("built-in only")) +
                QStringLiteral(" on a Mac that can't really switch graphics chips. That can leave the screen black "
                               "after the screen saver or when the display sleeps."),
            false, QStringLiteral("Set back to Automatic"), Fix::graphicsAutomatic);

    if (m.appleSilicon) {
        add("cpu", cFormat("AI runs on the GPU, which may use %.0f of %.0f GB memory.", m.gpuMemoryLimitGB,
                                     m.ramGB),
            true);
        // A limit that was not read and a limit of 0 both count as not raised.
        const bool raised = m.gpuWiredLimitMB && *m.gpuWiredLimitMB >= 1;
        if (!raised) {
            // The limit comes in MB: 49152 / 1024 gives 48 GB. Text and button share this figure,
            // so they can't disagree.
            const double target = double(GPUMemory::raisedLimitMB(m.physicalMemoryBytes)) / 1024.0;
            add("square.stack.3d.up", cFormat("Raising the GPU share to %.0f GB fits bigger models.", target),
                false, cFormat("Raise to %.0f GB", target), Fix::raiseGPUMemory);
        } else {
            add("checkmark.circle", cFormat("The GPU's share is raised to %.0f GB.", m.gpuMemoryLimitGB), true);
        }
        if (m.ollamaPresent)
            add("wand.and.stars", QStringLiteral("Ollama: chat length tuned to stay on the GPU; last model preloaded."),
                true);
        add("memorychip", unloadText(), true);
        if (m.performanceCores > 0)
            add("speedometer", QStringLiteral("Boosted apps get the %1 performance cores.").arg(m.performanceCores),
                true);
    } else if (!m.hasDedicatedVRAM) {
        add("cpu",
            QStringLiteral("No VRAM – graphics share the RAM. AI runs on all %1 CPU cores.").arg(m.physicalCores),
            true);
        add("memorychip", unloadText(), true);
    } else {
        // hasOwnMemory must imply a totalBytes, since the size is read from it without a test. If
        // no chip matches, the name is empty and the size 0.
        const auto vram = std::find_if(m.gpus.begin(), m.gpus.end(), [](const GPUInfo& g) { return g.hasOwnMemory(); });
        const QString name = vram != m.gpus.end() ? vram->name : QString();
        const double sizeGB = vram != m.gpus.end() ? double(*vram->totalBytes) / kGiB : 0;
        add("rectangle.3.group",
            QStringLiteral("Video, 3D and games use the ") + name +
                cFormat(" (%.0f GB VRAM).", sizeGB),
            true);
        if (m.hasGPUSwitch) {
            // A mode that was not read compares unequal to 1 and takes the else branch. There the
            // step is done only while discreteGPU is on, and its text changes with it.
            if (m.gpuSwitchMode == 1)
                add("checkmark.circle", QStringLiteral("Always uses the ") + name + QStringLiteral("."), true);
            else
                add("bolt.horizontal",
                    m.discreteGPU ? QStringLiteral("Boosts switch to the ") + name + QStringLiteral(", then back.")
                                  : QStringLiteral("macOS picks the graphics chip. Turn on Discrete GPU in Boost "
                                                   "settings to force the ") +
                                        name + QStringLiteral("."),
                    m.discreteGPU);
        }
        add("cpu",
            QStringLiteral("AI runs on all %1 CPU cores (Intel Macs can't use AMD graphics for AI).").arg(m.physicalCores),
            true);
    }
    // Apple silicon got its own Ollama line above, so this one must keep to the other two
    // branches.
    if (!m.appleSilicon && m.ollamaPresent) add("wand.and.stars", QStringLiteral("Ollama is tuned for the CPU."), true);

    // The sentence stays the same with pausing off; only the done flag changes.
    add("leaf", QStringLiteral("Background work pauses while something heavy runs."), m.pauseHelpers);
    for (const QString& line : m.profileExplanations) add("slider.horizontal.3", line, true);
    if (m.onBattery) add("battery.75percent", QStringLiteral("On battery: gentler boosts to save power."), true);
    // Not done, yet without a button: the user has to change the setting.
    if (!m.autopilotOn) add("pause.circle", QStringLiteral("Autopilot is off – turn it on in Boost settings."), false);
    return items;
}

std::optional<QString> doneGroupLabel(int doneCount) {
    // A count of 0 gives no label at all, while 3 gives "Done automatically · 3".
    if (doneCount < 1) return std::nullopt;
    return QStringLiteral("Done automatically · %1").arg(doneCount);
}

} // namespace tavimo::hardware_plan
