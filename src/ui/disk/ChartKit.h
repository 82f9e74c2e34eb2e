#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The chart palette and the storage bar's rules as the views call them. Views pass
// `Theme.dark`, so a bound colour is looked up again when the appearance flips.
class ChartKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QColor paletteColor(bool dark, int slot);
    // `slot` is a number, or null/undefined for none.
    Q_INVOKABLE static QColor storageSlotColor(const QVariant& slot, bool dark);
    Q_INVOKABLE static QColor mapSlotColor(const QVariant& slot, bool dark);
    // {fallback: width or null, widths: [one per slice]} for a list of StorageSlice.
    Q_INVOKABLE static QVariantMap barLayout(const QVariantList& slices, qint64 total, double fallbackFraction,
                                             double width);
    Q_INVOKABLE static QString sliceTip(const QVariant& slice);
    Q_INVOKABLE static QString bytesText(qint64 bytes);
    Q_INVOKABLE static QString freeName();
    Q_INVOKABLE static QString freeTip();
};

} // namespace tavimo
