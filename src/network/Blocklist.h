#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QJsonObject;

namespace tavimo {

class StrictJson;

// A public or user-supplied list of domains to block.
struct Blocklist {
    // Also the name of the list's file.
    QString id;
    QString name;
    QString url;
    QString detail;
    // The user wants the list blocked.
    bool enabled = false;
    // Domains of the last successful download; 0 until the first one.
    std::int64_t count = 0;
    std::optional<QDateTime> updated;

    bool operator==(const Blocklist&) const = default;

    // The built-in public lists, all off and never downloaded.
    static const std::vector<Blocklist>& catalog();

    // "updated" only when present.
    QJsonObject json() const;
    // Every key but "updated" is required.
    static Blocklist fromJson(StrictJson& reader, const QJsonObject& object);
};

} // namespace tavimo
