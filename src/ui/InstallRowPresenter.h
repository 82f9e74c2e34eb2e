#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "update/Portable.h"

namespace tavimo {

// The About view's install row: where the app runs, "Install on this Mac", one
// "Put on USB stick" button per stick and the last command's note. What it shows is
// read when the row comes on screen (`refresh`); mounting a stick while it is shown
// changes nothing.
class InstallRowPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool runningFromStick READ runningFromStick NOTIFY changed)
    Q_PROPERTY(QString stickLine READ stickLine NOTIFY changed)
    Q_PROPERTY(bool readOnlyShown READ readOnlyShown NOTIFY changed)
    Q_PROPERTY(bool installShown READ installShown NOTIFY changed)
    Q_PROPERTY(QStringList stickButtons READ stickButtons NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool noteShown READ noteShown NOTIFY changed)
    Q_PROPERTY(bool anythingShown READ anythingShown NOTIFY changed)
public:
    // The app's own copy.
    explicit InstallRowPresenter(QObject* parent = nullptr);
    explicit InstallRowPresenter(Portable& portable, QObject* parent = nullptr);

    static constexpr const char* ejectHint = "Quit before you eject the stick. Open at login is off on a stick.";
    static constexpr const char* readOnlyLine = "Running from the downloaded disk image";

    bool runningFromStick() const { return fromStick_; }
    QString stickLine() const;
    // Not on a stick, but on a read-only volume.
    bool readOnlyShown() const { return !fromStick_ && readOnly_; }
    bool installShown() const { return installShown_; }
    QStringList stickButtons() const;
    QString note() const { return note_.value_or(QString()); }
    bool noteShown() const { return note_.has_value(); }
    bool anythingShown() const;
    const QList<Portable::Stick>& sticks() const { return sticks_; }

    // Reads where the app runs and the mounted sticks; called as the row comes on screen.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void install();
    Q_INVOKABLE void putOnStick(int index);

signals:
    void changed();

private:
    Portable& portable_;
    bool fromStick_ = false;
    bool readOnly_ = false;
    bool installShown_ = false;
    QString volumeName_;
    QList<Portable::Stick> sticks_;
    std::optional<QString> note_;
};

} // namespace tavimo
