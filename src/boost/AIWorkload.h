#pragma once

namespace tavimo {

// What the boosted app works with. `cpu` leaves the graphics steps out of a boost,
// `gpu` leaves out the top priority and the holding back of other apps.
enum class AIWorkload { unknown, cpu, gpu, both };

} // namespace tavimo
