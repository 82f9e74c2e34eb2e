#pragma once

#include "platform/SettingsProfiles.h"

#include <QStringList>

namespace tavimo::test {

// A system that takes profiles and keeps what it was handed.
class FakeSettingsProfiles final : public SettingsProfiles {
public:
    bool available() const override { return takesProfiles; }
    void open(const QString& file) override { opened << file; }
    void openProfilesPane() override { ++panesOpened; }

    bool takesProfiles = true;
    QStringList opened;
    int panesOpened = 0;
};

} // namespace tavimo::test
