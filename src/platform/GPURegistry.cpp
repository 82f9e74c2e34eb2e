/*
 * Looks up driver properties and turns them into numbers, giving none for values that are not
 * numeric.
 */
#include "platform/GPURegistry.h"

namespace tavimo {

// The accelerator's own value wins, then the first ancestor in stored order that has the key; an
// invalid QVariant means nobody has it.
QVariant Accelerator::searchUp(const QString& key) const {
    if (properties) {
        const auto it = properties->constFind(key);
        if (it != properties->constEnd()) return *it;
    }
    for (const QVariantMap& parent : ancestors) {
        const auto it = parent.constFind(key);
        if (it != parent.constEnd()) return *it;
    }
    return {};
}

std::optional<double> registryNumber(const QVariant& value) {
    // Goes by the stored type because QVariant would also convert a text such as "12" or a bool.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> registryUnsigned(const QVariant& value) {
    const std::optional<double> n = registryNumber(value);
    if (!n) return std::nullopt;
    // Integers are read again as integers, since a double is exact only up to 2^53. Negative
    // values give 0, and 2.9 gives 2.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return *n > 0 ? std::uint64_t(*n) : 0;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return value.toULongLong();
    default: {
        const qlonglong v = value.toLongLong();
        return v > 0 ? std::uint64_t(v) : 0;
    }
    }
}

} // namespace tavimo
