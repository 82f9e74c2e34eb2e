/*
 * Decides whether the machine runs on battery by scanning the supply folders on each call. An
 * online mains adapter settles it at once, while a discharging battery is only noted, since an
 * adapter may still follow in the list.
 */
#include "platform/linux/LinuxPowerSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QDir>

namespace tavimo {

PowerSource& PowerSource::system() {
    static LinuxPowerSource source;
    return source;
}

LinuxPowerSource::LinuxPowerSource(QString root) : root_(std::move(root)) {}

bool LinuxPowerSource::onBattery() const {
    const QDir dir(root_);
    bool discharging = false;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString supply = dir.filePath(name);
        if (linuxfs::readTrimmed(supply + QStringLiteral("/type")) == "Mains"
            && linuxfs::readTrimmed(supply + QStringLiteral("/online")) == "1")
            return false;
        if (linuxfs::isSystemBattery(supply) && linuxfs::readTrimmed(supply + QStringLiteral("/status")) == "Discharging")
            discharging = true;
    }
    // With no supplies listed, this is false.
    return discharging;
}

} // namespace tavimo
