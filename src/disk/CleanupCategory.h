#pragma once

#include <QObject>
#include <QStringList>


namespace tavimo {

// One kind of files in the home folder that can go to the Trash without harm,
// as the last category scan found it.
struct CleanupCategory {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString help MEMBER help)
    Q_PROPERTY(QStringList items MEMBER items)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    // Stable key: ticks are kept across scans by it, and the routines learn it.
    QString id;
    // Four categories carry their item count: "Old downloads (12)".
    QString name;
    QString icon;
    QString help;
    // What a cleanup of this category moves to the Trash.
    QStringList items;
    // Allocated bytes of all items.
    qint64 size = 0;
    bool selected = false;

    bool operator==(const CleanupCategory&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::CleanupCategory)
