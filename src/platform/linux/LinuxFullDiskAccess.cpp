#include "platform/FullDiskAccess.h"

namespace tavimo {

// Linux grants folder access by ownership and mode bits; no settings page widens it.
bool hasFullDiskAccessPage() { return false; }

void openFullDiskAccessSettings() {}

} // namespace tavimo
