#pragma once

#include "platform/ScreenWatch.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace tavimo {

// Screen notices over D-Bus: the screen saver's ActiveChanged signal on the session
// bus (freedesktop and GNOME names), the display power-save mode that GNOME's
// compositor publishes, and the Active property of this login's logind session.
class LinuxScreenWatch final : public QObject, public ScreenWatch {
    Q_OBJECT
public:
    explicit LinuxScreenWatch(Handlers handlers, QObject* parent = nullptr);

    // Displays asleep for a power-save mode (0 on, 1 standby, 2 suspend, 3 off);
    // none for a mode that says nothing (-1, unknown values).
    static std::optional<bool> displaysAsleepForPowerSaveMode(int mode);
    // The value of `property` in a PropertiesChanged signal of `interface`;
    // none when the signal is about another interface or does not carry it.
    static std::optional<QVariant> changedProperty(const QString& signalInterface, const QVariantMap& changed,
                                                   const QString& interface, const QString& property);

private slots:
    void screenSaverActiveChanged(bool active);
    void displayConfigChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void sessionChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watchSession(const QString& path);
    void readSessionActive();

    Handlers handlers_;
    QString sessionPath_;
};

} // namespace tavimo
