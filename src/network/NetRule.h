#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class QJsonObject;

namespace tavimo {

class StrictJson;

// One block or allow rule for an address or a domain, as the user made it.
struct NetRule {
    enum class Kind { address, domain };

    QUuid id;
    Kind kind = Kind::address;
    // The normalized address or domain; compared exactly.
    QString target;
    bool enabled = true;
    QString note;
    QDateTime created;
    // Addresses the domain resolved to at applies so far: sorted, without repeats.
    QStringList resolved;
    // An exception that keeps the target reachable, instead of a block.
    bool allow = false;
    // Empty for none.
    QString group;

    bool operator==(const NetRule&) const = default;

    // A text that may stand as a stored target: a host name or a whole address literal,
    // nothing that would be cut short, add a line or a field where it is resolved,
    // filtered, written into the hosts file or listed.
    static bool isTargetText(const QString& text);

    static QString kindText(Kind kind);
    static std::optional<Kind> kindFromText(const QString& text);

    // All nine keys, every time.
    QJsonObject json() const;
    // Missing optional keys take their defaults (`now` for "created"); anything else
    // wrong, a target that is neither a host name nor a whole address included, spoils
    // `reader`.
    static NetRule fromJson(StrictJson& reader, const QJsonObject& object, const QDateTime& now);
};

} // namespace tavimo
