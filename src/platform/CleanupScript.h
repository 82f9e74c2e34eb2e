#pragma once

#include "platform/SystemCleanupPlatform.h"

#include <functional>
#include <optional>

namespace tavimo {

// How one platform's shell spells the cleanup's steps.
struct CleanupScriptDialect {
    // The move that never overwrites (and, where the tool can, never moves into a
    // folder that happens to stand at the target's name), options ended.
    QString move;
    // The group the moved files are handed to with the user.
    QString group;
    // The command that deletes one local snapshot, followed by its date; none where
    // the platform has no snapshots.
    std::optional<QString> deleteSnapshot;
    // The command that runs what follows it as the user (given as "%1" for the user ID
    // and "%2" for the group), options ended; none where the moves run as root and the
    // folder is handed to the user at the end.
    std::optional<QString> asUser;
};

// The cleanup's administrator steps. The destination's folder is made fresh by the
// privileged shell, which then works from inside it, so nothing in the user-writable
// Trash can send the moves elsewhere: the Trash folder must be a real folder of
// `uid`'s (not a link), the new folder must not exist yet, and the shell checks that
// the folder it stands in is that new, empty folder of its own. When a check fails
// no file moves. Ownership changes without following links.
// With `dialect.asUser`, each file's move is whole at every moment and nothing in the
// Trash is ever root's: the user makes the folder; an entry on the Trash's file system is
// handed to the user where it is and then renamed into the folder; any other is copied by
// the user (root only reads it) under a hidden name in the folder, renamed to its own name
// once whole, and only then removed from where it was. A cut at any moment leaves each
// entry where it was, or whole and the user's in the Trash (at worst with a hidden copy
// of the user's beside it).
SystemCleanupPlatform::Steps cleanupScriptSteps(const CleanupScriptDialect& dialect,
                                                const SystemCleanupPlatform::Destination& destination,
                                                const QStringList& files, std::uint32_t uid,
                                                const QStringList& snapshots);

// `name` when `taken` says it is free, else the first free of `name` + " 2", " 3" …;
// none when a thousand are taken.
std::optional<QString> firstFreeName(const QString& name, const std::function<bool(const QString&)>& taken);

// A snapshot date that may go into a command line: digits and "-" only.
bool isSnapshotDate(const QString& date);

} // namespace tavimo
