#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavimo {

// The dates that tell when the user last used a file or folder. Links are not
// followed. Blocks; any thread.
class FileUseDates {
public:
    struct Dates {
        // When the item was last opened, where the system records it.
        std::optional<QDateTime> lastOpened;
        // When its content last changed.
        std::optional<QDateTime> modified;
        // When it was put into its folder, where the system records it.
        std::optional<QDateTime> added;
    };

    virtual ~FileUseDates() = default;

    // Nothing set when the item cannot be read.
    virtual Dates dates(const QString& path) const = 0;

    static FileUseDates& system();
};

} // namespace tavimo
