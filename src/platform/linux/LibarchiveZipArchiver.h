#pragma once

#include "platform/ZipArchiver.h"

namespace tavimo {

// Zips through libarchive. Packing stores folders, regular files with their mode
// and links as links, and refuses anything else; unpacking is the package form's
// guarded extraction.
class LibarchiveZipArchiver final : public ZipArchiver {
public:
    bool pack(const QString& folder, const QString& zip) override;
    bool unpack(const QString& zip, const QString& into) override;
};

} // namespace tavimo
