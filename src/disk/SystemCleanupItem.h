#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

namespace tavimo {

// One kind of system clutter the administrator cleanup found.
struct SystemCleanupItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString help MEMBER help)
    Q_PROPERTY(QStringList files MEMBER files)
    Q_PROPERTY(QStringList snapshots MEMBER snapshots)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    // Stable key: ticks are kept across scans by it.
    QString id;
    QString name;
    QString icon;
    QString help;
    // What a cleanup moves to the Trash, each of which passed the path guard.
    QStringList files;
    // Local backup snapshot dates; they are deleted, not moved.
    QStringList snapshots;
    // Allocated bytes of all files.
    qint64 size = 0;
    bool selected = false;
    // Allocated bytes of each file, in the order of `files`.
    QList<qint64> fileSizes;

    bool operator==(const SystemCleanupItem&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::SystemCleanupItem)
