/*
 * Keeps a tray-item registry on a bus: registerOn() exports this object and claims the watcher's
 * name, and items that register are stored as service plus path and announced by a signal. items()
 * returns a copy under the lock that also guards registration. pictures() stands apart and decodes
 * icon lists.
 */
#include "support/StatusNotifierWatcherStandIn.h"

#include <QMutexLocker>
#include <QtEndian>

namespace tavimo::test {

bool StatusNotifierWatcherStandIn::registerOn(QDBusConnection bus) {
    // Exports before claiming the name, so whoever sees the name appear finds the object there.
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                  QDBusConnection::ExportAllProperties) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QStringList StatusNotifierWatcherStandIn::items() const {
    QMutexLocker lock(&mutex_);
    return items_;
}

void StatusNotifierWatcherStandIn::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item names its bus name (its object then at /StatusNotifierItem) or its path
    // (on the caller's own connection).
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() + service
                                                               : service + QStringLiteral("/StatusNotifierItem");
    {
        QMutexLocker lock(&mutex_);
        // A repeated registration is dropped and announces nothing.
        if (items_.contains(item)) return;
        items_ << item;
    }
    // Emitted with the lock released, so a directly connected slot may call items().
    emit StatusNotifierItemRegistered(item);
}

QList<QImage> StatusNotifierWatcherStandIn::pictures(const QDBusArgument& list) {
    QList<QImage> images;
    list.beginArray();
    while (!list.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        list.beginStructure();
        list >> w >> h >> bytes;
        list.endStructure();
        // Four bytes a pixel: 22 × 22 needs 1936. Widening to qsizetype first keeps the product
        // from overflowing int.
        if (w <= 0 || h <= 0 || bytes.size() != qsizetype(w) * h * 4) continue;
        QImage image(w, h, QImage::Format_ARGB32);
        const auto* argb = reinterpret_cast<const quint32*>(bytes.constData());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qFromBigEndian(argb[y * w + x]));
        images << image;
    }
    list.endArray();
    return images;
}

void StatusNotifierWatcherStandIn::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

} // namespace tavimo::test
