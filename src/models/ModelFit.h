#pragma once

#include <QString>
#include <optional>

namespace tavimo {

struct HardwareInfo;

// Where a model of a given memory need runs on this computer.
enum class ModelFit { fullyOnGPU, partlyOnCPU, fitsInRAM, tooBig };

// Bits each weight takes in a quantization ("Q4_K_M", "F16"); none counts as Q4.
double bitsPerWeight(const std::optional<QString>& quant);

// The memory a model may use, in GB: the GPU's budget where the GPU shares the
// computer's memory (Apple silicon), else 0.7 of the RAM. `gpuMemoryLimitGB` is the
// app core's figure for what the GPU may use.
double modelBudgetGB(const HardwareInfo& hardware, double gpuMemoryLimitGB);

// The verdict for a model that needs `sizeGB`; a need that is not a number is too big.
ModelFit modelFit(double sizeGB, const HardwareInfo& hardware, double gpuMemoryLimitGB);

} // namespace tavimo
