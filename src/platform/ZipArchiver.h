#pragma once

#include <QString>

namespace tavimo {

// Zip archives of a whole app folder, the form in which updates travel between the
// user's machines.
class ZipArchiver {
public:
    virtual ~ZipArchiver() = default;

    // Packs `folder` into a new zip at `zip` with the folder itself at the archive's
    // top; links are stored as links. False when it cannot.
    virtual bool pack(const QString& folder, const QString& zip) = 0;
    // Unpacks `zip` into `into`, an existing empty folder; false when the archive
    // cannot be read or holds what may not be unpacked.
    virtual bool unpack(const QString& zip, const QString& into) = 0;

    static ZipArchiver& system();
};

} // namespace tavimo
