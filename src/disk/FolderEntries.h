#pragma once

#include <QStringList>

namespace tavimo {

// The paths of the entries directly inside `folder`, hidden ones included, in the
// order the file system lists them; none when it is missing or cannot be read.
QStringList folderEntries(const QString& folder);

} // namespace tavimo
