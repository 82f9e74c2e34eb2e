#pragma once

#include <QList>
#include <QVariant>

namespace tavimo {

// A list of records as QML reads it.
template <class T>
QVariantList variantList(const QList<T>& records) {
    QVariantList list;
    list.reserve(records.size());
    for (const T& r : records) list << QVariant::fromValue(r);
    return list;
}

} // namespace tavimo
