#pragma once

#include "boost/AIWorkload.h"

#include <QString>
#include <array>
#include <optional>

namespace tavimo {

// The user's "Runs on" choice. Stored and shown by its raw value.
enum class WorkloadChoice { automatic, cpu, gpu, both };

namespace workload_choice {

// Every choice, in display order.
inline constexpr std::array<WorkloadChoice, 4> allCases{
    WorkloadChoice::automatic, WorkloadChoice::cpu, WorkloadChoice::gpu, WorkloadChoice::both};

// "Auto", "CPU", "GPU", "CPU + GPU".
QString rawValue(WorkloadChoice choice);
// Exactly one of the four raw values (case-sensitive); none for any other text.
std::optional<WorkloadChoice> fromRawValue(const QString& text);
// `automatic` means the detected workload; the others name their own case.
AIWorkload effectiveWorkload(WorkloadChoice choice, AIWorkload detected);

} // namespace workload_choice
} // namespace tavimo
