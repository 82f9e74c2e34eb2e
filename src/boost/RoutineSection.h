#pragma once

namespace tavimo {

// The card that shows a routine: the Autopilot card of the Boost tab, the VRAM,
// Disk or Network tab.
enum class RoutineSection { boost, vram, disk, network };

} // namespace tavimo
