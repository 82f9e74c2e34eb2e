#pragma once

#include "sampling/GPUInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {
struct DesktopTerms;
}

namespace tavimo::vram_tab {

// The VRAM tab's texts and choices, from the hub's GPU facts.

// Below 1 GiB "%.0f MB" of MiB, from 1 GiB "%.1f GB" of GiB.
QString vramSizeText(std::uint64_t bytes);

// A GPU card's memory row: a line of text, or a bar with its figures.
struct MemoryRow {
    bool bar = false;
    QString text;       // the row without a bar
    double fraction = 0;  // used ÷ total, at most 1
    bool red = false;   // above 0.85: bar and free text in red
    QString usedText;   // "3.0 GB of 4.0 GB VRAM used"
    QString freeText;   // "1.0 GB free"
    bool operator==(const MemoryRow&) const = default;
};
MemoryRow memoryRow(std::optional<std::uint64_t> usedBytes, std::optional<std::uint64_t> totalBytes);
// "37% busy" (halves away from zero).
QString busyText(double utilization);
// "12%" (halves away from zero).
QString percentText(double percent);
// "memorychip" for a GPU sharing the computer's memory, else "rectangle.3.group".
QString gpuSymbol(const GPUInfo& gpu);
QString quitTip(const QString& appName);
// The one line that stands for the GPU cards while there are none: "Reading graphics
// memory…" until the GPUs have been read, then "No graphics card found."; "" with cards.
QString gpuStandIn(bool sampled, std::size_t cardCount);

// One segment of a picker and the number it sends.
struct Segment {
    QString title;
    std::int64_t value = 0;
    bool operator==(const Segment&) const = default;
};
// "Automatic" 2, "Discrete" 1, "Built-in" 0.
const std::vector<Segment>& graphicsSegments();
// The segment of the current mode; -1 for none or a mode outside the three.
int graphicsIndex(std::optional<int> mode);
QString graphicsTip(std::optional<int> mode);
// "macOS default", three quarters of the memory and, when larger, all of it but 8 GB.
std::vector<Segment> memorySegments(std::uint64_t physicalMemoryBytes);
// The segment the current limit falls in (none counts as the default).
int memoryIndex(std::optional<std::int32_t> limitMB, std::uint64_t physicalMemoryBytes);

// Which parts of the GPU settings section show.
struct SettingsFacts {
    bool geek = false;
    std::optional<int> switchMode;
    bool hasGPUSwitch = false;
    bool appleSilicon = false;
};
bool graphicsShown(const SettingsFacts& facts);
bool memoryShown(const SettingsFacts& facts);
bool settingsShown(const SettingsFacts& facts);

// The tips, in their order; the first only when a GPU reports its own memory.
QStringList tips(const std::vector<GPUInfo>& gpus, bool appleSilicon, const DesktopTerms& terms);

} // namespace tavimo::vram_tab
