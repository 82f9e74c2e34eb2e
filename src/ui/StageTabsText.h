#pragma once

#include "sampling/GPUInfo.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo::stage_tabs {

// A tab's live line and the name of its colour, as Theme.named() knows it: "orange"
// (the system orange), "stageBoost", "secondary", "good" (the status green) or "red".
struct StatusLine {
    QString text;
    QString colour;
    bool operator==(const StatusLine&) const = default;
};

// Boost: cooling, boosting (the target's name, or "an app"), Autopilot off, or watching.
StatusLine boostStatus(bool heatGuardActive, bool busy, const std::optional<QString>& targetName, bool autopilotOn);
// VRAM: the first GPU with a known total, when it also knows its use; else the memory line.
QString vramStatus(const std::vector<GPUInfo>& gpus, std::uint64_t memoryUsedBytes, double ramGB);
// Disk: "Measuring…" before the first free-space figure; red above 90 % full.
StatusLine diskStatus(std::int64_t freeBytes, std::int64_t totalBytes);
// Network: "↓ 12 KB/s · ↑ 0 KB/s".
QString networkStatus(double downPerSec, double upPerSec);

} // namespace tavimo::stage_tabs
