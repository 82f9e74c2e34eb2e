#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo {

// What the system tells of a mounted volume when asked whether it can carry the app
// around. Every call is one fresh read of the system's tables; any thread.
class MountedVolumes {
public:
    // Each fact is none when the system does not say.
    struct Properties {
        std::optional<bool> isInternal;
        std::optional<bool> isRemovable;
        std::optional<bool> isReadOnly;
        std::optional<bool> isLocal;
        // Shown to the user as a place of its own (a desktop's removable-media folders).
        std::optional<bool> isBrowsable;
        std::optional<QString> localizedName;
        // The volume's root.
        std::optional<QString> url;
        bool operator==(const Properties&) const = default;
    };

    virtual ~MountedVolumes() = default;

    // The facts of the volume that holds `path`; none when the system cannot be asked.
    virtual std::optional<Properties> properties(const QString& path) const = 0;
    // The roots of the mounted volumes that are not hidden, in the system's order.
    virtual QStringList mountedVolumes() const = 0;

    static MountedVolumes& system();
};

} // namespace tavimo
