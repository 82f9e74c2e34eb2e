#pragma once

#include <QString>

namespace tavimo {

// A path as the disk views write it: a leading home folder becomes "~". Only the
// start is replaced, so a path that holds the home path again further in
// ("/home/al/Backup/home/al/Movies") keeps that part as it is.
QString displayPath(const QString& path, const QString& home);

// A path's last component: what follows its last slash (the whole text when it has none).
inline QString lastPathComponent(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

} // namespace tavimo
