#pragma once

#include "platform/Trash.h"

namespace tavimo {

class FileFacts;

// The freedesktop.org home Trash, "Trash" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Files on other mounts go to that
// mount's own Trash folder, as the desktop's file managers do.
class FreedesktopTrash final : public Trash {
public:
    explicit FreedesktopTrash(const FileFacts& files);

    bool moveToTrash(const QString& path) override;
    QString location() const override;
    // The home Trash folder appears only on first use: one that does not exist yet
    // is an empty Trash.
    std::optional<std::int64_t> measure() const override;

private:
    const FileFacts& files_;
};

} // namespace tavimo
