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

// A stored value that holds a number (of any width), not text that looks like one.
inline bool isNumberVariant(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace tavimo
