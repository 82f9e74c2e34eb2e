#pragma once

#include "network/ServerInfo.h"

#include <QByteArray>
#include <optional>

namespace tavimo {

// What a geolocation answer says: none when it is no JSON object. "loc" gives the
// coordinates only as two finite numbers, a latitude within ±90 and a longitude within
// ±180 degrees; any other "loc" gives neither, so no place lies off the globe.
std::optional<ServerInfo> readGeolocationAnswer(const QByteArray& body);

} // namespace tavimo
