#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavimo {

// What the disk features read of single files and whole trees: allocated sizes
// and creation dates. Links are never followed. Every call blocks and may run on
// any thread.
class FileFacts {
public:
    // One lstat-style read of an entry.
    struct Entry {
        bool isFolder = false;
        // Bytes the entry takes on the disk (blocks allocated × 512).
        std::int64_t allocatedBytes = 0;
        // A folder shown to the user as one item (an app, a photo library).
        bool isPackage = false;
    };
    // One entry met by a walk; the allocated size, length and identity are read for
    // files only.
    struct Item {
        QString path;
        Entry entry;
        bool isRegularFile = false;
        // Two paths with the same device and inode are one file.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        // Bytes of content, which equal files share whatever blocks they were given.
        std::int64_t length = 0;
    };

    virtual ~FileFacts() = default;

    // None when the path cannot be read (missing, or closed to the app).
    virtual std::optional<Entry> entry(const QString& path) const = 0;
    // Calls `visit` once for every entry below `folder` at any depth, hidden
    // ones included; folders that cannot be opened are passed over. False when
    // `folder` itself cannot be opened.
    virtual bool forEachBelow(const QString& folder, const std::function<void(const Entry&)>& visit) const = 0;
    // Visits the entries below `folder` whose names do not begin with ".", depth
    // first in listing order: a folder comes just before its contents, which are
    // walked only when `visit` returns true for it. Links are visited, never
    // followed; folders that cannot be opened are passed over. False when `folder`
    // itself cannot be opened.
    virtual bool walkVisible(const QString& folder, const std::function<bool(const Item&)>& visit) const = 0;
    // When the file system recorded the entry's creation; none where it keeps none.
    virtual std::optional<QDateTime> creationDate(const QString& path) const = 0;

    static FileFacts& system();
};

// Allocated bytes of a file, or of every file below a folder (each hard link counts,
// the folders themselves add nothing); 0 for whatever cannot be read.
std::int64_t folderAllocatedSize(const QString& path, const FileFacts& files = FileFacts::system());
// Allocated bytes of every file below `folder`; none when it cannot be opened.
std::optional<std::int64_t> allocatedSizeBelow(const QString& folder, const FileFacts& files);

} // namespace tavimo
