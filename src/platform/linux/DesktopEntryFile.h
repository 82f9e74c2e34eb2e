#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tavimo {

// The keys of a desktop entry's main group ("[Desktop Entry]") with their values as
// written (string escapes not undone); spaces around the '=' do not count, and the
// keys of other groups are left out.
QHash<QString, QString> desktopEntryKeys(const QByteArray& contents);

} // namespace tavimo
