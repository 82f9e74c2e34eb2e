#pragma once

#include <QObject>
#include <QString>

namespace tavimo {

// Asks the menu-bar label to open the main window (full screen).
inline constexpr const char* TavimoOpenBigWindow = "TavimoOpenBigWindow";

// The app's default notification center: named notices without objects or
// payloads, posted by anybody (also from QML) and heard by whoever listens.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    explicit NotificationCenter(QObject* parent = nullptr);

    static NotificationCenter& shared();

    Q_INVOKABLE void post(const QString& name);

signals:
    void posted(const QString& name);
};

} // namespace tavimo
