#include "platform/linux/LinuxPowerSource.h"

#include <QDir>
#include <QFile>

namespace tavimo {

namespace {

QString readLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace

PowerSource& PowerSource::system() {
    static LinuxPowerSource source;
    return source;
}

LinuxPowerSource::LinuxPowerSource(QString root) : root_(std::move(root)) {}

bool LinuxPowerSource::onBattery() const {
    const QDir dir(root_);
    bool discharging = false;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        const QString type = readLine(base + QStringLiteral("type"));
        if (type == QLatin1String("Mains") && readLine(base + QStringLiteral("online")) == QLatin1String("1"))
            return false;
        if (type == QLatin1String("Battery") && readLine(base + QStringLiteral("scope")) != QLatin1String("Device") &&
            readLine(base + QStringLiteral("status")) == QLatin1String("Discharging"))
            discharging = true;
    }
    return discharging;
}

} // namespace tavimo
