/*
 * Builds the display texts of a server from optional fields: the place from its non-empty parts,
 * the operator from `org` without a leading system number.
 */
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
    // Without a space this is -1, and the check below returns `org` whole.
    const qsizetype space = org->indexOf(u' ');
    // Only "AS" and digits make a system number: "ASUSTeK Computer Inc." is a name.
    if (!org->startsWith(QLatin1String("AS")) || space <= 2) return org;
    for (qsizetype i = 2; i < space; ++i)
        if (!org->at(i).isDigit()) return org;
    // In "AS15169 Google LLC" the space is at 7, so the name starts at 8. If only blanks follow,
    // `org` stays whole.
    const QString name = org->mid(space + 1).trimmed();
    return name.isEmpty() ? org : std::optional<QString>(name);
}

} // namespace tavimo
