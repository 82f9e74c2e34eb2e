/*
 * Turns the JSON body of a geolocation answer into a ServerInfo. Text fields are copied one by one
 * through textValue(), while "loc" is split at its comma and checked before it becomes
 * coordinates.
 */
#include "network/GeolocationAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <vector>

namespace tavimo {

namespace {

// A missing key yields an undefined value, which is no string, so it gives none just as a number
// or null does. An empty string counts as present.
std::optional<QString> textValue(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

std::optional<ServerInfo> readGeolocationAnswer(const QByteArray& body) {
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.object();
    ServerInfo info;
    info.hostname = textValue(object, "hostname");
    info.org = textValue(object, "org");
    info.city = textValue(object, "city");
    info.region = textValue(object, "region");
    info.countryCode = textValue(object, "country");
    if (const auto loc = textValue(object, "loc")) {
        std::vector<double> numbers;
        for (const QString& piece : loc->split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double n = piece.toDouble(&ok);
            if (ok) numbers.push_back(n);
        }
        // "nan" and "inf" read as numbers, and would put the place nowhere on a map.
        if (numbers.size() == 2 && std::abs(numbers[0]) <= 90 && std::abs(numbers[1]) <= 180) {
            // Latitude comes first: "52.5,13.4" gives 52.5 and 13.4, while "95,10" sets neither
            // because 95 exceeds 90.
            info.latitude = numbers[0];
            info.longitude = numbers[1];
        }
    }
    // A rejected "loc" does not cost the other fields.
    return info;
}

} // namespace tavimo
