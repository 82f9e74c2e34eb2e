#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavimo {

// The views' stored settings, read from and written to the user's defaults store.
// One object for the whole run, so every view sees a change at once.
class AppStorage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Simple (false, also when missing) or Geek mode.
    Q_PROPERTY(bool geekMode READ geekMode WRITE setGeekMode NOTIFY changed)
    // The menu-bar panel takes its colours from the desktop picture (on when missing).
    Q_PROPERTY(bool matchDesktopBackground READ matchDesktopBackground WRITE setMatchDesktopBackground NOTIFY changed)
public:
    static AppStorage& shared();
    static AppStorage* create(QQmlEngine*, QJSEngine*);

    bool geekMode() const;
    void setGeekMode(bool on);
    bool matchDesktopBackground() const;
    void setMatchDesktopBackground(bool on);

signals:
    void changed();

private:
    // Not constructible from outside, so the QML engine takes `create` (the one object)
    // instead of making an object of its own, which a change made here would not reach.
    AppStorage() = default;
};

} // namespace tavimo
