#pragma once

#include <QString>
#include <optional>

class QLocale;

namespace tavimo {

// Where one address is, as the geolocation service answered; a field the answer
// lacks is absent.
struct ServerInfo {
    std::optional<QString> hostname;
    std::optional<QString> org;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> countryCode;
    std::optional<double> latitude;
    std::optional<double> longitude;

    // "City, Region, Country" in the current locale (or the given one), leaving out
    // what is absent or empty; none when nothing is left.
    std::optional<QString> locationText() const;
    std::optional<QString> locationText(const QLocale& locale) const;
    // Who runs the address: `org` without its leading autonomous-system number ("AS15169
    // Google LLC" gives "Google LLC"; "AS15169" alone stays whole); none without `org`.
    std::optional<QString> operatorText() const;

    bool operator==(const ServerInfo&) const = default;
};

} // namespace tavimo
