#pragma once

#include "platform/Defaults.h"

#include <QString>
#include <optional>

namespace tavimo {

// The bundle identifier the app had before its rename; its settings are carried over once.
inline constexpr const char* oldAppIdentifier = "com.larkmoor.brenvale";
inline constexpr const char* settingsMigratedKey = "settingsMigratedFromOldID";

// Copies every setting the current defaults lack from the earlier identifier's
// domain, then records that it ran so that it never copies again. Without a
// running identifier nothing happens (and it is tried again at the next launch).
// `oldDomain` is none when the earlier app never wrote its settings.
void migrateSettings(const std::optional<QString>& runningIdentifier, Defaults& current,
                     const Defaults* oldDomain);

// The same for the running app and its real defaults store.
void migrateSettings();

} // namespace tavimo
