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

} // namespace tavimo
