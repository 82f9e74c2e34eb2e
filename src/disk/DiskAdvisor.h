#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QVariantList>
#include <cstdint>
#include <optional>

namespace tavimo::DiskAdvisor {

// The stored free-space history ("diskFreeHistory"): oldest first, each sample
// [seconds since 1970, GiB free]. Empty when missing or not a list of number lists.
QVariantList history(const Defaults& defaults);

// Appends now and the startup volume's free space to the history, at most once
// every 6 hours, keeping the last 60 samples. `freeBytes` none = nothing recorded.
void recordFreeSpace(Defaults& defaults, const Clock& clock, std::optional<std::int64_t> freeBytes);

} // namespace tavimo::DiskAdvisor
