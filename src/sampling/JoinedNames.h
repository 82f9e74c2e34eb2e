#pragma once

#include <QString>
#include <QStringList>

namespace tavimo {

// "A, B, C and 2 more": the first three names, then a count of the rest.
QString joinedNames(const QStringList& names);

} // namespace tavimo
