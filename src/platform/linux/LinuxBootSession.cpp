/*
 * Reads the kernel's random id for the current boot, which changes with each boot, or gives an
 * empty string when the file cannot be opened.
 */
#include "platform/BootSession.h"

#include <QFile>

namespace tavimo {

QString bootSessionID() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll().trimmed());
}

} // namespace tavimo
