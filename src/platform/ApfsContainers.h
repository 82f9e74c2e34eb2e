#pragma once

#include <QList>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavimo {

// The APFS containers of this computer as the system's disk tool lists them.
class ApfsContainers {
public:
    struct Volume {
        // "System", "Data", "Preboot" …; empty when the tool lists none.
        QStringList roles;
        std::optional<std::int64_t> capacityInUse;
    };
    struct Container {
        std::optional<std::int64_t> capacityCeiling;
        QList<Volume> volumes;
    };

    virtual ~ApfsContainers() = default;

    // The containers in the tool's order; none when the tool is missing, fails or
    // prints something else. Runs the tool and blocks until it ends.
    virtual std::optional<QList<Container>> list() const = 0;

    static ApfsContainers& system();
};

} // namespace tavimo
