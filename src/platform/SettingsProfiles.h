#pragma once

#include <QString>

namespace tavimo {

// Settings profiles: files of system settings that the user installs in the system's
// settings window.
class SettingsProfiles {
public:
    virtual ~SettingsProfiles() = default;

    // Whether the system takes settings profiles at all.
    virtual bool available() const = 0;
    // Hands a written profile to the system, which offers it for installation.
    virtual void open(const QString& file) = 0;
    // Shows the system settings' list of profiles.
    virtual void openProfilesPane() = 0;

    static SettingsProfiles& system();
};

} // namespace tavimo
