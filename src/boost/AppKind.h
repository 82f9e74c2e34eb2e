#pragma once

namespace tavimo {

// The class of a creative app. Classification yields one of the first four or no
// kind at all, never `other`.
enum class AppKind { ai, video, audio, graphics, other };

} // namespace tavimo
