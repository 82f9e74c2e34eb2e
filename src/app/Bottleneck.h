#pragma once

#include <QString>

namespace tavimo {

// The one resource that holds the busy app back.
enum class Bottleneck { cpu, gpu, memory, disk, heat };

namespace bottleneck {

// The system symbol shown with it.
QString icon(Bottleneck b);
// The resource in words: "the CPU", "memory" …
QString resource(Bottleneck b);
// What the boost does about it; `appleHelpers`: the background work it pauses is
// Spotlight, iCloud and Photos.
QString remedy(Bottleneck b, bool appleHelpers);

} // namespace bottleneck

} // namespace tavimo
