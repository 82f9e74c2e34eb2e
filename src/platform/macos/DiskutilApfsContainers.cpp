/*
 * Lists APFS containers and their volumes by running diskutil and walking the property list it
 * prints. The output goes from list to parse, which descends from the top dictionary through
 * "Containers" to the "Volumes" of each, with helpers that check types on the way. A wrong shape
 * at the top gives none for the whole listing, while a container whose volumes can't be read is
 * left out and the others are kept.
 */
#include "platform/macos/DiskutilApfsContainers.h"

#include "platform/CommandRunner.h"
#include "platform/macos/PropertyList.h"

namespace tavimo {

namespace {

// A missing key gives an invalid variant and so none, which keeps an unknown size apart from 0. A
// real number loses its fraction: 12.9 becomes 12.
std::optional<std::int64_t> numberIn(const QVariantMap& dict, const QString& key) {
    const QVariant v = dict.value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return std::int64_t(v.toDouble());
    default:
        return std::nullopt;
    }
}

// The dictionaries of a list; none when it is no list or holds anything else.
std::optional<QList<QVariantMap>> dictionaries(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<QVariantMap> dicts;
    for (const QVariant& v : value.toList()) {
        if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
        dicts << v.toMap();
    }
    return dicts;
}

// One entry that is not text drops the whole list, so a volume is not shown with only some of its
// roles.
QStringList rolesIn(const QVariantMap& volume) {
    const QVariant value = volume.value(QStringLiteral("Roles"));
    if (value.typeId() != QMetaType::QVariantList) return {};
    QStringList roles;
    for (const QVariant& v : value.toList()) {
        if (v.typeId() != QMetaType::QString) return {};
        roles << v.toString();
    }
    return roles;
}

} // namespace

DiskutilApfsContainers::DiskutilApfsContainers(CommandRunner& runner) : runner_(runner) {}

std::optional<QList<ApfsContainers::Container>> DiskutilApfsContainers::list() const {
    const ProcessResult r = runner_.runProcess(QStringLiteral("/usr/sbin/diskutil"),
                                               {QStringLiteral("apfs"), QStringLiteral("list"), QStringLiteral("-plist")});
    // The exit status is not consulted; the output alone decides the result.
    return parse(r.output.toUtf8());
}

std::optional<QList<ApfsContainers::Container>> DiskutilApfsContainers::parse(const QByteArray& output) {
    const std::optional<QVariant> top = parsePropertyList(output);
    if (!top || top->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const std::optional<QList<QVariantMap>> containers = dictionaries(top->toMap().value(QStringLiteral("Containers")));
    // An empty "Containers" list passes and gives an empty result, which is not the same as none.
    if (!containers) return std::nullopt;
    QList<Container> found;
    for (const QVariantMap& c : *containers) {
        const std::optional<QList<QVariantMap>> volumes = dictionaries(c.value(QStringLiteral("Volumes")));
        if (!volumes) continue;
        Container container{numberIn(c, QStringLiteral("CapacityCeiling")), {}};
        for (const QVariantMap& v : *volumes)
            container.volumes << Volume{rolesIn(v), numberIn(v, QStringLiteral("CapacityInUse"))};
        found << container;
    }
    return found;
}

} // namespace tavimo
