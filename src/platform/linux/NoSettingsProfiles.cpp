/*
 * Supplies the shared SettingsProfiles of Linux, built on first use.
 */
#include "platform/linux/NoSettingsProfiles.h"

namespace tavimo {

SettingsProfiles& SettingsProfiles::system() {
    static NoSettingsProfiles profiles;
    return profiles;
}

} // namespace tavimo
