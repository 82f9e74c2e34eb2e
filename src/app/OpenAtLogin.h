#pragma once

#include "platform/LoginItem.h"

#include <QString>
#include <optional>

namespace tavimo {

// Turns the app's own login item on or off. Returns the sentence for the user, or
// none on success. `fromStick`: the app runs from a USB stick, where it stays off.
std::optional<QString> setOpenAtLogin(bool on, LoginItem& item, bool fromStick);
// The same for this app and its login item.
std::optional<QString> setOpenAtLogin(bool on);

} // namespace tavimo
