#pragma once

#include "platform/FolderReader.h"

namespace tavimo {

// readdir with one fstatat per entry that is not a folder or a link.
class LinuxFolderReader final : public FolderReader {
public:
    bool list(const QString& folder, const std::function<bool(const Entry&)>& visit) const override;
};

} // namespace tavimo
