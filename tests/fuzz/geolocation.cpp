// The geolocation service's answers, through to the point the map draws.
#include "network/GeolocationAnswer.h"
#include "ui/network/ConnectionMapView.h"
#include "ui/network/InspectorMap.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tavimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ServerInfo> info = readGeolocationAnswer(body);
    if (!info) return 0;
    // A latitude without a longitude, or the reverse, is no place: the reader must give both or
    // neither.
    if (info->latitude.has_value() != info->longitude.has_value()) std::abort();
    const std::optional<GeoCoordinate> place = inspector_map::home(info);
    if (!place) return 0;
    // Written as a negated "within range" so that NaN aborts too, since every comparison with it
    // is false.
    if (!(std::abs(place->latitude) <= 90 && std::abs(place->longitude) <= 180)) std::abort();
    const QPointF point = ConnectionMapView::project(*place);
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) std::abort();
    constexpr double w = ConnectionMapView::worldWidth;
    // The world is a square of side w, with one unit of slack past each edge for rounding.
    if (!(point.x() > -1 && point.x() < w + 1 && point.y() > -1 && point.y() < w + 1))
        std::abort();
    return 0;
}
