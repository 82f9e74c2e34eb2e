#pragma once

#include "platform/FileFacts.h"

namespace tavimo {

// File facts from fstatat and statx. The walk keeps one open folder per level and
// reads no facts of entries the folder listing already marks as folders.
class LinuxFileFacts final : public FileFacts {
public:
    std::optional<Entry> entry(const QString& path) const override;
    bool forEachBelow(const QString& folder, const std::function<void(const Entry&)>& visit) const override;
    bool walkVisible(const QString& folder, const std::function<bool(const Item&)>& visit) const override;
    std::optional<QDateTime> creationDate(const QString& path) const override;
};

} // namespace tavimo
