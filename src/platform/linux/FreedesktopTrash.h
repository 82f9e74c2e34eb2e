#pragma once

#include "platform/Trash.h"

#include <QStringList>

class QDateTime;

namespace tavimo {

class FileFacts;

// The freedesktop.org home Trash, "Trash" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share). Files on other mounts go to that
// mount's own Trash folder, as the desktop's file managers do.
class FreedesktopTrash final : public Trash {
public:
    // `mountTable` lists the mounted volumes: a file on one of them (other than the
    // home Trash's) goes to that volume's own Trash, and emptying empties those too.
    explicit FreedesktopTrash(const FileFacts& files,
                              QString mountTable = QStringLiteral("/proc/self/mountinfo"));

    // Moves the entry (a link itself, never its target) by renaming it into "files"
    // of its volume's Trash, after its record is made, so the desktop's Trash lists
    // it and puts it back under its own name. A file on a volume other than the home
    // Trash's goes to ".Trash/UID" in that volume's sticky, real ".Trash" folder, else
    // to ".Trash-UID" there; it is never copied across volumes.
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

    // The one writer of Trash records. Makes the Trash folder `trash` and its "files"
    // and "info" when missing, each private to the user and a real folder (a link is
    // refused unless `linkAllowed` and it leads to a folder). False with errno set
    // when one cannot be made or is no folder.
    static bool makeTrashFolders(const QString& trash, bool linkAllowed);
    // Reserves a name for an entry in `trash` (which holds "files" and "info"): the
    // first of `name`, `name` 2, `name` 3 … that "files" does not hold and whose
    // ".trashinfo" record can be made new (exclusively, so two movers never share a
    // name). The record gives `original` (absolute, or relative to the volume's top
    // folder for a volume's own Trash), percent-encoded, and the deletion date `when`
    // as given (local time). None with errno set when no name can be had.
    static std::optional<QString> reserveName(const QString& trash, const QString& name, const QString& original,
                                              const QDateTime& when);
    // Drops the record of a reserved name whose entry never came.
    static void releaseName(const QString& trash, const QString& name);

private:
    const FileFacts& files_;
    const QString mountTable_;
};

} // namespace tavimo
