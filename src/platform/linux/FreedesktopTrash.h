#pragma once

#include "platform/Trash.h"

#include <QStringList>

namespace tavimo {

class FileFacts;

// The freedesktop.org home Trash, "Trash" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Files on other mounts go to that
// mount's own Trash folder, as the desktop's file managers do.
class FreedesktopTrash final : public Trash {
public:
    // `mountTable` lists the mounted volumes whose own Trash folders are emptied too.
    explicit FreedesktopTrash(const FileFacts& files,
                              QString mountTable = QStringLiteral("/proc/self/mountinfo"));

    bool moveToTrash(const QString& path, QString* error = nullptr) override;
    QString location() const override;
    // The home Trash folder appears only on first use: one that does not exist yet
    // is an empty Trash.
    std::optional<std::int64_t> measure() const override;
    // Empties "files", "info" and "expunged" of the home Trash and of the user's
    // Trash on each mounted volume (".Trash/UID" in a sticky ".Trash", and
    // ".Trash-UID"). Links are removed, never followed.
    std::optional<QString> empty() override;

    // The mount points of a mountinfo table, in its order, escapes undone; automounter
    // points are left out, since looking inside them would mount them.
    static QStringList mountPoints(const QByteArray& mountInfo);

private:
    const FileFacts& files_;
    const QString mountTable_;
};

} // namespace tavimo
