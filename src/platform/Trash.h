#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace tavimo {

// The user's Trash: files moved there stay on the disk until the user empties it.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file or folder at `path` into the Trash; false when it did not
    // land there (in use, gone, not permitted).
    virtual bool moveToTrash(const QString& path) = 0;
    // The folder that holds the Trash.
    virtual QString location() const = 0;
    // Allocated bytes in the Trash; none when the Trash exists but cannot be listed.
    virtual std::optional<std::int64_t> measure() const = 0;

    static Trash& system();
};

} // namespace tavimo
