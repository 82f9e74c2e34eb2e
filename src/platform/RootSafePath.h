#pragma once

#include <QString>

namespace tavimo {

// The tools root's path check runs, by full path (they stand in different places on
// each platform).
struct RootSafePathTools {
    QString readlink;
    QString find;
    QString id;
};

// A shell command for root's steps that follows `path` one name at a time, through
// every symbolic link (absolute, relative, chained), and succeeds only when every folder
// it passes, from "/" down to the file's own and those holding the links on the way, is
// owned by root and writable by no one else (a sticky folder such as /tmp included), and
// the name ends at a regular file. It then leaves that file's real path in the shell
// variable `variable`. Such folders only root can change, so the path stays what it was
// checked to be for as long as root acts on it: no user can swap a name in them.
// Folders owned by whoever runs the step pass too (root, when the app runs it). `trusted`
// (with every folder above it) is taken as safe unchecked: tests point it at their own
// scratch folder; empty, every folder is checked.
QString rootSafePath(const QString& path, const QString& variable, const RootSafePathTools& tools,
                     const QString& trusted = {});

} // namespace tavimo
