#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// The icons of the running apps, looked up by process id.
class AppIconSource {
public:
    virtual ~AppIconSource() = default;

    // The icon of the app the process runs: an icon-theme name or an absolute file
    // path; none when the process is no app or its app has no icon.
    virtual std::optional<QString> iconFor(std::int32_t pid) const = 0;

    static AppIconSource& system();
};

} // namespace tavimo
