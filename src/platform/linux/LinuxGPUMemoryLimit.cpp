#include "platform/GPUMemoryLimit.h"

namespace tavimo {

// Linux GPUs share no tunable wired-memory limit with the CPU.
std::optional<std::int32_t> readGPUWiredLimitMB() { return std::nullopt; }

} // namespace tavimo
