#pragma once

#include <QMap>
#include <QString>

namespace tavimo {

// The cleanup categories that may be cleaned without the user picking them, by id,
// with their display names: the routines learn only these, and the weekly cleanup
// never cleans any other.
const QMap<QString, QString>& autoCleanCategories();

} // namespace tavimo
