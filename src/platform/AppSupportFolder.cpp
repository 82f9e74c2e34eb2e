/*
 * Joins "Tavimo" to the user's generic data location as Qt reports it.
 */
#include "platform/AppSupportFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace tavimo {

QString appSupportFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Tavimo"));
}

} // namespace tavimo
