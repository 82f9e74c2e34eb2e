#pragma once

#include <QString>

namespace tavimo {

// Copying, moving and removing whole app bundles (folders with their links kept as links).
class BundleFiles {
public:
    virtual ~BundleFiles() = default;

    // Copies the item at `from` to `to`, which must not exist yet. A failure leaves
    // nothing at `to` and puts the system's reason in `error`.
    virtual bool copyItem(const QString& from, const QString& to, QString* error = nullptr) = 0;
    // Moves the item to `to`, which must not exist yet; across volumes it is copied
    // and the original removed. A failure puts the system's reason in `error`.
    virtual bool moveItem(const QString& from, const QString& to, QString* error = nullptr) = 0;
    // Removes the item and everything in it; true when nothing is left.
    virtual bool removeItem(const QString& path) = 0;

    static BundleFiles& system();
};

} // namespace tavimo
