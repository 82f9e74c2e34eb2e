#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace tavimo {

// An XML property list (version 1.0) of Qt values: QVariantMap as dictionaries (keys in
// code-point order), QVariantList as arrays, QString, bool, integers and reals. None
// when a value is of another type.
std::optional<QByteArray> xmlPropertyList(const QVariant& value);

} // namespace tavimo
