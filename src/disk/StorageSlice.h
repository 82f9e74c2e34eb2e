#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavimo {

// One part of the used space on the storage bar.
struct StorageSlice {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    // The slot of the chart palette; null for the neutral gray.
    Q_PROPERTY(QVariant colorSlot READ colorSlotVariant)
    Q_PROPERTY(QString help MEMBER help)

public:
    QString id;
    QString name;
    qint64 bytes = 0;
    std::optional<int> colorSlot;
    QString help;

    QVariant colorSlotVariant() const { return colorSlot ? QVariant(*colorSlot) : QVariant(); }
    bool operator==(const StorageSlice&) const = default;
};

} // namespace tavimo

Q_DECLARE_METATYPE(tavimo::StorageSlice)
