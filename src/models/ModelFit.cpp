#include "models/ModelFit.h"

#include "sampling/HardwareInfo.h"

namespace tavimo {

double bitsPerWeight(const std::optional<QString>& quant) {
    const QString q = quant.value_or(QStringLiteral("Q4")).toUpper();
    if (q.startsWith(QLatin1String("Q2"))) return 3.0;
    if (q.startsWith(QLatin1String("Q3"))) return 3.9;
    if (q.startsWith(QLatin1String("Q4")) || q.startsWith(QLatin1String("IQ4"))) return 4.85;
    if (q.startsWith(QLatin1String("Q5"))) return 5.7;
    if (q.startsWith(QLatin1String("Q6"))) return 6.6;
    if (q.startsWith(QLatin1String("Q8"))) return 8.5;
    if (q.contains(QLatin1String("F16"))) return 16;  // also BF16
    if (q.contains(QLatin1String("F32"))) return 32;
    return 4.85;
}

double modelBudgetGB(const HardwareInfo& hardware, double gpuMemoryLimitGB) {
    return hardware.isAppleSilicon ? gpuMemoryLimitGB : hardware.ramGB * 0.7;
}

ModelFit modelFit(double sizeGB, const HardwareInfo& hardware, double gpuMemoryLimitGB) {
    if (hardware.isAppleSilicon) {
        if (sizeGB <= 0.95 * gpuMemoryLimitGB) return ModelFit::fullyOnGPU;
        if (sizeGB <= 0.85 * hardware.ramGB) return ModelFit::partlyOnCPU;
        return ModelFit::tooBig;
    }
    if (sizeGB <= 0.7 * hardware.ramGB) return ModelFit::fitsInRAM;
    return ModelFit::tooBig;
}

} // namespace tavimo
