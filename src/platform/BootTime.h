#pragma once

#include <optional>

namespace tavimo {

// When the operating system itself started.
class BootTime {
public:
    virtual ~BootTime() = default;

    // Seconds since 1970; none when the system does not say.
    virtual std::optional<double> bootTime() const = 0;

    static const BootTime& system();
};

} // namespace tavimo
