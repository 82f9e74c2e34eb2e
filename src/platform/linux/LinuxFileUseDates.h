#pragma once

#include "platform/FileUseDates.h"

namespace tavimo {

// A file's access time stands for its last opening (the default relatime mount keeps
// it at most a day stale); a folder's access time moves whenever it is listed, the
// disk map's own scan included, so a folder has no opening date. Linux records no
// date of adding to a folder.
class LinuxFileUseDates final : public FileUseDates {
public:
    Dates dates(const QString& path) const override;
};

} // namespace tavimo
