#pragma once

#include <QString>

namespace tavimo {

// Copying, moving and removing whole app bundles (folders with their links kept as links).
class BundleFiles {
public:
    virtual ~BundleFiles() = default;

    // Copies the item at `from` to `to`, which must not exist yet.
    virtual bool copyItem(const QString& from, const QString& to) = 0;
    // Moves the item to `to`, which must not exist yet; across volumes it is copied
    // and the original removed.
    virtual bool moveItem(const QString& from, const QString& to) = 0;
    // Removes the item and everything in it; true when nothing is left.
    virtual bool removeItem(const QString& path) = 0;

    static BundleFiles& system();
};

} // namespace tavimo
