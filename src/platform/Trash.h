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
    // land there (in use, gone, not permitted), with the system's reason in `error`.
    virtual bool moveToTrash(const QString& path, QString* error = nullptr) = 0;
    // The folder that holds the Trash.
    virtual QString location() const = 0;
    // Allocated bytes in the Trash; none when the Trash exists but cannot be listed.
    virtual std::optional<std::int64_t> measure() const = 0;
    // Deletes everything in the user's Trash folders for good: none when done, else
    // the system's text for the first thing that could not be removed. Blocks.
    virtual std::optional<QString> empty() = 0;

    static Trash& system();
};

} // namespace tavimo
