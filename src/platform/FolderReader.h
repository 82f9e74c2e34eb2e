#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace tavimo {

// One folder's direct entries with the facts the disk map sizes them by, read
// together with the listing. Blocks; any thread.
class FolderReader {
public:
    struct Entry {
        enum class Type : std::uint8_t { file, folder, package, symbolicLink };
        QString name;
        // Anything that is neither folder nor link (devices, sockets, pipes) is a file.
        Type type = Type::file;
        bool isRegularFile = false;
        // Blocks allocated × 512; 0 for folders.
        std::int64_t allocatedBytes = 0;
        // The size the file reports (its end, holes included).
        std::int64_t fileSize = 0;
        std::uint64_t linkCount = 1;
        // Two entries with the same device and inode are one file.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    virtual ~FolderReader() = default;

    // Calls `visit` for each entry of `folder` (hidden ones included, "." and ".."
    // not) whose facts can be read, in the order the file system lists them, until
    // `visit` returns false. False when the folder cannot be listed.
    virtual bool list(const QString& folder, const std::function<bool(const Entry&)>& visit) const = 0;

    static FolderReader& system();
};

} // namespace tavimo
