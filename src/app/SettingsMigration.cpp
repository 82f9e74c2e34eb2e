/*
 * Fills the gaps in one defaults domain from another, key by key, behind a flag kept in the
 * receiving domain.
 */
#include "app/SettingsMigration.h"

namespace tavimo {

void migrateSettings(const std::optional<QString>& runningIdentifier, Defaults& current,
                     const Defaults* oldDomain) {
    if (!runningIdentifier || runningIdentifier->isEmpty()) return;
    const QString flag = QString::fromLatin1(settingsMigratedKey);
    if (current.boolValue(flag, false)) return;
    if (*runningIdentifier != QLatin1String(oldAppIdentifier) && oldDomain) {
        for (const QString& key : oldDomain->keys()) {
            // A value the current domain already holds wins over the old one, and the flag itself
            // is never copied.
            if (key == flag || current.contains(key)) continue;
            current.setValue(key, oldDomain->value(key));
        }
    }
    // Set even when there was nothing to copy, so later launches stop at the flag check.
    current.setBool(flag, true);
    current.sync();
}

void migrateSettings() {
    const QString running = QString::fromLatin1(Defaults::appIdentifier);
    const auto old = running == QLatin1String(oldAppIdentifier)
                         ? nullptr
                         : Defaults::existingDomain(QString::fromLatin1(oldAppIdentifier));
    migrateSettings(running, Defaults::shared(), old.get());
}

} // namespace tavimo
