#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// An app the desktop knows.
struct DesktopApp {
    // A regular app (one with windows in the task switcher), not an accessory or agent.
    bool regular = true;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
};

// The running apps the desktop knows, looked up by process id.
class AppLookup {
public:
    virtual ~AppLookup() = default;

    // The app whose process this is; none when the desktop knows no app for it.
    virtual std::optional<DesktopApp> app(std::int32_t pid) const = 0;

    static AppLookup& system();
};

} // namespace tavimo
