#pragma once

#include "platform/SettingsProfiles.h"

namespace tavimo {
class CommandRunner;
}

namespace tavimo::macos {

// Profiles handed to System Settings with open(1): a ".mobileconfig" file is taken in
// for installation, and the Profiles pane opens through its settings address.
class OpenSettingsProfiles final : public SettingsProfiles {
public:
    explicit OpenSettingsProfiles(CommandRunner& runner);

    bool available() const override { return true; }
    void open(const QString& file) override;
    void openProfilesPane() override;

    static constexpr const char* profilesPane = "x-apple.systempreferences:com.apple.Profiles-Settings.extension";

private:
    CommandRunner& runner_;
};

} // namespace tavimo::macos
