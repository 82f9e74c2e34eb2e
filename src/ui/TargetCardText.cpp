/*
 * Words the target card from plain values, with no hub and no state. Missing readings give an
 * empty string, so the card shows no made-up number.
 */
#include "ui/TargetCardText.h"

#include "boost/AppKindLabel.h"
#include "platform/CFormat.h"

#include <cmath>

namespace tavimo::target_card {

QString workloadLine(std::optional<AppKind> kind, AIWorkload workload, bool manual) {
    QString line = appKindLabel(kind);
    switch (workload) {
    // Returns at once, so " (manual)" is never added while the workload is unknown.
    case AIWorkload::unknown: return line + QStringLiteral(" · checking…");
    case AIWorkload::cpu: line += QStringLiteral(" on the CPU"); break;
    case AIWorkload::gpu: line += QStringLiteral(" on the GPU"); break;
    case AIWorkload::both: line += QStringLiteral(" on CPU and GPU"); break;
    }
    if (manual) line += QStringLiteral(" (manual)");
    return line;
}

// The advice about GPU offload and model size is given only for an AI app on Apple silicon;
// elsewhere the same workload gets a neutral sentence.
QString workloadTooltip(AIWorkload workload, bool appleSilicon, bool aiApp) {
    switch (workload) {
    case AIWorkload::unknown: return QStringLiteral("Use the app and it detects CPU or GPU.");
    case AIWorkload::cpu:
        return appleSilicon && aiApp ? QStringLiteral("CPU only – turn on GPU offload in your AI app.")
                                     : QStringLiteral("Running mostly on the CPU.");
    case AIWorkload::gpu: return QStringLiteral("Running on the GPU.");
    case AIWorkload::both:
        return appleSilicon && aiApp ? QStringLiteral("Split CPU/GPU – the model doesn't fit the GPU.")
                                     : QStringLiteral("Using both the CPU and the GPU.");
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return {};
}

QString useTooltip(int familySize) {
    QString tip = QStringLiteral("CPU and memory used by the app");
    // The count includes the target itself, so 2 is the first that means a helper.
    if (familySize >= 2) tip += QStringLiteral(" and its helpers");
    return tip;
}

// 12.5 gives "13%", and 12.4 gives "12%".
QString cpuText(double percent) { return QString::number(std::llround(percent)) + u'%'; }

QString memoryText(std::optional<std::uint64_t> footprintBytes) {
    if (!footprintBytes) return {};
    // The unit is 2^30 bytes: 1610612736 bytes read as "1.5 GB".
    return cFormat("%.1f GB", double(*footprintBytes) / double(1ull << 30));
}

// The tick marks the mode in force, so it shows only while no manual pick is set.
QString pickAutomaticallyTitle(bool manualPick) {
    return manualPick ? QStringLiteral("Pick automatically") : QStringLiteral("✓ Pick automatically");
}

QString busyTooltip(bool busy) { return busy ? QStringLiteral("Working right now") : QStringLiteral("Idle"); }

} // namespace tavimo::target_card
