/*
 * Turns rules into JSON objects and back, and decides which texts may stand as a target. Writing
 * puts out a fixed set of keys, while reading also takes objects without the optional ones.
 * Reading reports trouble through the StrictJson reader it is given, not through its result, so a
 * caller has to ask the reader before using the rule.
 */
#include "network/NetRule.h"

#include "network/BlocklistText.h"
#include "platform/IPAddressText.h"
#include "platform/StrictJson.h"

namespace tavimo {

bool NetRule::isTargetText(const QString& text) { return isHostsName(text) || ipLiteralFamily(text); }

QString NetRule::kindText(Kind kind) {
    return kind == Kind::domain ? QStringLiteral("domain") : QStringLiteral("address");
}

// The exact, case-sensitive inverse of kindText: "Domain" or an empty text gives none, which
// fromJson counts as a failed read.
std::optional<NetRule::Kind> NetRule::kindFromText(const QString& text) {
    if (text == QLatin1String("address")) return Kind::address;
    if (text == QLatin1String("domain")) return Kind::domain;
    return std::nullopt;
}

QJsonObject NetRule::json() const {
    return {
        {QStringLiteral("id"), jsonUuid(id)},
        {QStringLiteral("kind"), kindText(kind)},
        {QStringLiteral("target"), target},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("note"), note},
        {QStringLiteral("created"), jsonDate(created)},
        {QStringLiteral("resolved"), QJsonArray::fromStringList(resolved)},
        {QStringLiteral("allow"), allow},
        {QStringLiteral("group"), group},
    };
}

NetRule NetRule::fromJson(StrictJson& reader, const QJsonObject& object, const QDateTime& now) {
    NetRule rule;
    rule.id = reader.uuid(object.value(QLatin1String("id")));
    const std::optional<Kind> kind = kindFromText(reader.string(object, QLatin1String("kind")));
    // The failure is noted in the reader and the parse goes on; value_or below just gives the
    // field a value in a rule already marked as unreadable.
    if (!kind) reader.fail();
    rule.kind = kind.value_or(Kind::address);
    rule.target = reader.string(object, QLatin1String("target"));
    // The target is resolved, blocked and listed as it is: a text that is neither a host
    // name nor a whole address ("localhost\0junk" would resolve as "localhost") makes the
    // record as unreadable as a wrong kind.
    if (!isTargetText(rule.target)) reader.fail();
    rule.enabled = reader.optionalBool(object, QLatin1String("enabled")).value_or(true);
    rule.note = reader.optionalString(object, QLatin1String("note")).value_or(QString());
    rule.created = reader.optionalDate(object, QLatin1String("created")).value_or(now);
    if (object.contains(QLatin1String("resolved")))
        for (const QJsonValue& address : reader.array(object.value(QLatin1String("resolved"))))
            rule.resolved << reader.string(address);
    // A record without the key is a block: it takes an explicit true to make an exception.
    rule.allow = reader.optionalBool(object, QLatin1String("allow")).value_or(false);
    rule.group = reader.optionalString(object, QLatin1String("group")).value_or(QString());
    return rule;
}

} // namespace tavimo
