#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace tavimo {

// An XML property list as Qt values: dictionaries become QVariantMap, arrays
// QVariantList, strings QString, integers qint64, reals double, booleans bool, data
// QByteArray and dates QDateTime. None when the text is no well-formed XML
// property list.
std::optional<QVariant> parsePropertyList(const QByteArray& xml);

} // namespace tavimo
