/*
 * Turns the user's choice into text and back, and settles which workload counts. Reading compares
 * the text with what rawValue() writes for each case, so both directions share one table, and
 * changing a string there makes values stored under the old one unreadable.
 */
#include "boost/WorkloadChoice.h"

namespace tavimo::workload_choice {

QString rawValue(WorkloadChoice choice) {
    switch (choice) {
    case WorkloadChoice::automatic: return QStringLiteral("Auto");
    case WorkloadChoice::cpu: return QStringLiteral("CPU");
    case WorkloadChoice::gpu: return QStringLiteral("GPU");
    case WorkloadChoice::both: return QStringLiteral("CPU + GPU");
    }
    return {};
}

std::optional<WorkloadChoice> fromRawValue(const QString& text) {
    for (WorkloadChoice c : allCases)
        if (rawValue(c) == text) return c;
    return std::nullopt;
}

AIWorkload effectiveWorkload(WorkloadChoice choice, AIWorkload detected) {
    switch (choice) {
    case WorkloadChoice::automatic: return detected;
    case WorkloadChoice::cpu: return AIWorkload::cpu;
    case WorkloadChoice::gpu: return AIWorkload::gpu;
    case WorkloadChoice::both: return AIWorkload::both;
    }
    // Reached only by a value outside the enum, which then acts like automatic.
    return detected;
}

} // namespace tavimo::workload_choice
