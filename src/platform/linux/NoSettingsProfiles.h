#pragma once

#include "platform/SettingsProfiles.h"

namespace tavimo {

// Linux takes no settings profiles: the system resolver is configured in files of its
// own (systemd-resolved speaks DNS over TLS, not over HTTPS), so there is nothing to
// hand a profile to.
class NoSettingsProfiles final : public SettingsProfiles {
public:
    bool available() const override { return false; }
    void open(const QString&) override {}
    void openProfilesPane() override {}
};

} // namespace tavimo
