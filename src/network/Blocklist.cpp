/*
 * Supplies the built-in block lists and carries list records to and from JSON. The catalog is a
 * constant table whose entries start switched off, with a count of 0 and no date. json() and
 * fromJson() form a pair that must spell the same keys: rename one on a single side and records
 * written by json() no longer read back.
 */
#include "network/Blocklist.h"

#include "platform/StrictJson.h"

namespace tavimo {

// The table is built on the first call and shared from then on. The reference is const, so a
// caller that wants to switch a list on has to work on a copy.
const std::vector<Blocklist>& Blocklist::catalog() {
    // Each list's published hosts-format file.
    static const std::vector<Blocklist> lists{
        {QStringLiteral("tolvane"), QStringLiteral("Ads & trackers"),
         QStringLiteral("https://raw.githubusercontent.com/StevenBlack/hosts/master/hosts"),
         QStringLiteral("The most used list of its kind: ad, tracking and malware sites."), false, 0, std::nullopt},
        {QStringLiteral("urlhaus"), QStringLiteral("Malware sites"),
         QStringLiteral("https://urlhaus.abuse.ch/downloads/hostfile/"),
         QStringLiteral("From the URLhaus service: sites spreading malware right now, updated many times a day."),
         false, 0, std::nullopt},
        {QStringLiteral("gambling"), QStringLiteral("Gambling"),
         QStringLiteral("https://raw.githubusercontent.com/StevenBlack/hosts/master/alternates/gambling-only/hosts"),
         QStringLiteral("Online casinos and betting sites."), false, 0, std::nullopt},
        {QStringLiteral("social"), QStringLiteral("Social media"),
         QStringLiteral("https://raw.githubusercontent.com/StevenBlack/hosts/master/alternates/social-only/hosts"),
         QStringLiteral("Facebook, Instagram, TikTok, X and other social networks – for focus time."), false, 0,
         std::nullopt},
        {QStringLiteral("fakenews"), QStringLiteral("Fake news"),
         QStringLiteral("https://raw.githubusercontent.com/StevenBlack/hosts/master/alternates/fakenews-only/hosts"),
         QStringLiteral("Sites known for spreading made-up news."), false, 0, std::nullopt},
    };
    return lists;
}

QJsonObject Blocklist::json() const {
    // The cast on the count matters where std::int64_t is long: QJsonValue takes int, qint64 or
    // double, and a plain long would be ambiguous between them.
    QJsonObject object{
        {QStringLiteral("id"), id},           {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},         {QStringLiteral("detail"), detail},
        {QStringLiteral("enabled"), enabled}, {QStringLiteral("count"), qint64(count)},
    };
    // Without a date the key is left out, which is the case optionalDate() covers in fromJson().
    if (updated) object.insert(QStringLiteral("updated"), jsonDate(*updated));
    return object;
}

Blocklist Blocklist::fromJson(StrictJson& reader, const QJsonObject& object) {
    Blocklist list;
    list.id = reader.string(object, QLatin1String("id"));
    list.name = reader.string(object, QLatin1String("name"));
    list.url = reader.string(object, QLatin1String("url"));
    list.detail = reader.string(object, QLatin1String("detail"));
    list.enabled = reader.boolean(object.value(QLatin1String("enabled")));
    list.count = reader.integer(object, QLatin1String("count"));
    list.updated = reader.optionalDate(object, QLatin1String("updated"));
    return list;
}

} // namespace tavimo
