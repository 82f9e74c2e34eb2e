#pragma once

#include "boost/AppKind.h"

#include <QString>
#include <optional>

namespace tavimo {

// "AI app", "Video app", "Audio app", "Graphics app"; "Busy app" for any other kind or none.
QString appKindLabel(std::optional<AppKind> kind);

} // namespace tavimo
