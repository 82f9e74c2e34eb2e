#pragma once

#include <QString>
#include <optional>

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

    bool operator==(const ServerInfo&) const = default;
};

} // namespace tavimo
