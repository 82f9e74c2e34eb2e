#pragma once

#include "boost/AIWorkload.h"
#include "boost/AppKind.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// The target-app card's text rules.
namespace target_card {

// The kind of app, then where it runs: " on the CPU" / " on the GPU" / " on CPU and
// GPU" with " (manual)" for the user's choice, or " · checking…" while unknown.
QString workloadLine(std::optional<AppKind> kind, AIWorkload workload, bool manual);
QString workloadTooltip(AIWorkload workload, bool appleSilicon, bool aiApp);
// The use column's tooltip; `familySize` counts the target and its child processes.
QString useTooltip(int familySize);
// The family's share of the machine, rounded half away from zero, with "%".
QString cpuText(double percent);
// "%.1f GB" of the footprint; empty when it could not be read.
QString memoryText(std::optional<std::uint64_t> footprintBytes);
QString pickAutomaticallyTitle(bool manualPick);
QString busyTooltip(bool busy);

} // namespace target_card
} // namespace tavimo
