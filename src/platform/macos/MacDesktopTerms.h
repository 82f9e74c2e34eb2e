#pragma once

#include "platform/DesktopTerms.h"

namespace tavimo::macos {

// Finder, Quick Look, the Apple helpers, Metal and the Accessibility display settings.
const DesktopTerms& desktopTerms();

} // namespace tavimo::macos
