/*
 * Serves file-type icons to QML as images. sourceFor() puts a MIME type name into an image URL,
 * and requestImage() gets that name back as its id, looks up the theme icon and keeps the image in
 * a cache shared by all providers.
 */
#include "ui/disk/FileIconProvider.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>

namespace tavimo {

namespace {

QImage plainPage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(QColor(250, 250, 250));
    // The half-pixel inset keeps the 1-wide outline inside the image: at side 36 it runs from 0.5
    // to 35.5.
    p.drawRoundedRect(QRectF(side * 0.2, 0.5, side * 0.6, side - 1.0), 1.5, 1.5);
    return image;
}

} // namespace

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString FileIconProvider::sourceFor(const QString& path) {
    // By the name alone: a name that fits several types would otherwise have its first
    // bytes read, on the window's thread, and the read marks the file as opened.
    static const QMimeDatabase db;
    return QStringLiteral("image://fileicon/") + db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

QImage FileIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    static QMutex lock;
    static QHash<QString, QImage> cache;
    // Only the width counts, as icons are square; 36 applies when no usable size is asked for.
    const int side = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize.width() : 36;
    const QString key = id + u'@' + QString::number(side);
    // Image providers can be called from several threads, so the lock covers both the lookup and
    // the insert.
    QMutexLocker guard(&lock);
    QImage image = cache.value(key);
    if (image.isNull()) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(id);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
        image = icon.isNull() ? plainPage(side) : icon.pixmap(side, side).toImage();
        // The plain page is cached too, so a type without a theme icon is not searched for again.
        cache.insert(key, image);
    }
    if (size) *size = image.size();
    return image;
}

} // namespace tavimo
