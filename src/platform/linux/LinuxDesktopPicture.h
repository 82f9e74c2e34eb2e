#pragma once

#include "platform/DesktopPicture.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QDBusConnection;
class QDBusVariant;

namespace tavimo {

// Tells when a GNOME settings schema's values change, from the signals the settings
// store sends on the session bus: dconf's Notify (every GSettings write goes through
// dconf's writer) and the desktop portal's SettingChanged. `listening` is false when
// the bus is not there, no settings service answers or can be started on it, or
// GSettings is told to keep its values elsewhere: then nothing tells of a change.
class GnomeSettingsWatch final : public QObject {
    Q_OBJECT
public:
    // SCHEMA is the schema's id ("org.gnome.desktop.background"); CHANGED runs on
    // this object's thread for each change of one of its keys.
    GnomeSettingsWatch(const QDBusConnection& bus, const QString& schema, std::function<void()> changed,
                       QObject* parent = nullptr);

    bool listening() const { return listening_; }

    // Whether a dconf change of PREFIX + each of CHANGES touches the settings below
    // FOLDER ("/org/gnome/desktop/background/"): a key in it, or a folder above it
    // (a reset of "/org/gnome/" takes the keys below with it).
    static bool touches(const QString& folder, const QString& prefix, const QStringList& changes);

private slots:
    void dconfNotify(const QString& prefix, const QStringList& changes, const QString& tag);
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QString schema_;
    QString folder_;
    std::function<void()> changed_;
    bool listening_ = false;
};

// The picture of the desktop that runs, as XDG_CURRENT_DESKTOP names it (a list such
// as "ubuntu:GNOME"): GNOME's settings, or the config files of KDE Plasma or XFCE.
// Another desktop's settings say nothing about this screen (GNOME's schemas answer
// with their defaults wherever they are installed), so where none of these runs there
// is none.
//
// The settings tool is a process of its own, so its answers are kept while a watch
// on BUS listens for changes to the desktop background's settings, and asked again
// after one; where nothing listens, they are asked again once a file the settings
// are read from has changed.
class LinuxDesktopPicture final : public DesktopPicture {
public:
    // The watch lives on the calling thread, which must run an event loop (the main
    // thread); from any other thread, or without an application, nothing listens.
    // CURRENT_DESKTOP is the value of XDG_CURRENT_DESKTOP.
    LinuxDesktopPicture(CommandRunner& runner, const QDBusConnection& bus, const QString& currentDesktop);
    ~LinuxDesktopPicture() override;

    std::optional<Picture> current(bool dark) override;

    bool listening() const;

private:
    QString gsetting(const QString& key);
    std::optional<Picture> fromGnome(bool dark);

    CommandRunner& runner_;
    const QStringList desktops_;  // lower-cased
    QPointer<GnomeSettingsWatch> watch_;
    std::atomic<quint64> changes_{0};
    QMutex mutex_;
    quint64 keptAt_ = 0;  // the change count the kept answers were read at
    QByteArray keptStamp_;  // and the settings' files then, where nothing listens
    QHash<QString, QString> kept_;
};

} // namespace tavimo
