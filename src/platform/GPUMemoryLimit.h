#pragma once

#include <cstdint>
#include <optional>

namespace tavimo {

// The GPU's wired-memory limit in MB (0 = the system's default); none where the
// system has no such setting or the read fails.
std::optional<std::int32_t> readGPUWiredLimitMB();

} // namespace tavimo
