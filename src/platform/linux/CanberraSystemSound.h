#pragma once

#include "platform/SystemSound.h"

#include <optional>

namespace tavimo {

class ProcessControl;

// Alert sounds from the freedesktop sound theme, played by canberra-gtk-play as a
// program of its own, so a sound plays whether or not a notification service runs.
class CanberraSystemSound final : public SystemSound {
public:
    explicit CanberraSystemSound(ProcessControl& control);

    void play(const QString& name) override;

    // The sound theme's event id that stands in for a named alert sound; none for a
    // name the theme has no match for.
    static std::optional<QString> themeEvent(const QString& name);

private:
    ProcessControl& control_;
};

} // namespace tavimo
