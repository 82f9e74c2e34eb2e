#include "network/ServerInfo.h"

#include "platform/RegionName.h"

#include <QStringList>

namespace tavimo {

std::optional<QString> ServerInfo::locationText() const { return locationText(QLocale()); }

std::optional<QString> ServerInfo::locationText(const QLocale& locale) const {
    QStringList parts;
    for (const std::optional<QString>& part :
         {city, region, countryCode ? std::optional<QString>(regionName(*countryCode, locale)) : std::nullopt})
        if (part && !part->isEmpty()) parts.append(*part);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> ServerInfo::operatorText() const {
    if (!org) return std::nullopt;
    const qsizetype space = org->indexOf(u' ');
    if (org->startsWith(QLatin1String("AS")) && space >= 0) return org->mid(space + 1);
    return org;
}

} // namespace tavimo
