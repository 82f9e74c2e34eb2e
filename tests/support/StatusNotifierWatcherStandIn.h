#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

namespace tavimo::test {

// A stand-in for a desktop's StatusNotifier watcher (org.kde.StatusNotifierWatcher at
// /StatusNotifierWatcher), the registry a StatusNotifier tray host keeps: items register
// with it, and it says that a host is there, which is what makes Qt's tray icon take
// this protocol instead of XEmbed. It keeps the items that registered (as "SERVICE/PATH")
// and may be moved to a thread of its own, so that its owner's thread can make blocking
// calls to it (Qt asks the watcher's properties with blocking calls).
class StatusNotifierWatcherStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    StatusNotifierWatcherStandIn() = default;

    // Exports the watcher on `bus` and takes its name; false when the name is taken.
    bool registerOn(QDBusConnection bus);

    QStringList items() const;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // An item as "SERVICE/PATH": its bus name and its object path.
    static QString serviceOf(const QString& item) { return item.left(item.indexOf(QLatin1Char('/'))); }
    static QString pathOf(const QString& item) { return item.mid(item.indexOf(QLatin1Char('/'))); }

    // The pictures of an a(iiay) list (IconPixmap and the like): width, height, and
    // ARGB32 pixels in network byte order.
    static QList<QImage> pictures(const QDBusArgument& list);

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex mutex_;
    QStringList items_;
};

} // namespace tavimo::test
