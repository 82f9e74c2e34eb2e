/*
 * Converts places to map points and back, and builds from a view the curves, pins and rectangle
 * the map shows. The coordinator compares a view's two keys with the ones it kept and answers
 * separately whether to redraw and whether to fit. The drawing and the fit rectangle are computed
 * from the view afresh on each call, with nothing cached between calls.
 */
#include "ui/network/ConnectionMapView.h"

#include "platform/CFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavimo {

QPointF ConnectionMapView::project(GeoCoordinate place) {
    // Mercator's y runs off to infinity at the poles, so latitude is clamped first, which keeps y
    // between 0 and `worldWidth`. The equator gives log(tan(π/4)) = 0 and so lands at half the
    // height.
    const double lat = std::clamp(place.latitude, -edgeLatitude, edgeLatitude) * std::numbers::pi / 180;
    const double x = (place.longitude + 180) / 360 * worldWidth;
    const double y = (1 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / std::numbers::pi) / 2 * worldWidth;
    return {x, y};
}

// Inverts `project`, except that a latitude beyond `edgeLatitude` comes back as the edge, since it
// was clamped on the way in.
GeoCoordinate ConnectionMapView::unproject(QPointF point) {
    const double lon = point.x() / worldWidth * 360 - 180;
    const double lat = std::atan(std::sinh(std::numbers::pi * (1 - 2 * point.y() / worldWidth))) * 180 / std::numbers::pi;
    return {lat, lon};
}

QString ConnectionMapView::drawKey() const {
    // Built in one string: the parent asks for it on every update.
    QString key;
    key.reserve(qsizetype(servers.size()) * 20 + 32);
    auto part = [&key] {
        if (!key.isEmpty()) key += u';';
    };
    if (home) key = cFormat("h%.3f,%.3f", home->latitude, home->longitude);
    for (const Server& s : servers) {
        part();
        key += s.id;
        key += u'|';
        key += QString::number(s.level);
        key += s.selected ? QLatin1String("|1") : QLatin1String("|0");
    }
    for (const auto& route : routes)
        for (const Stop& stop : route) {
            part();
            key += cFormat("r%d:%.3f,%.3f", stop.n, stop.latitude, stop.longitude);
        }
    return key;
}

std::vector<ConnectionMapView::Stop> ConnectionMapView::allStops() const {
    std::vector<Stop> out;
    for (const auto& route : routes) out.insert(out.end(), route.begin(), route.end());
    return out;
}

std::vector<QPointF> ConnectionMapView::arc(GeoCoordinate from, GeoCoordinate to) {
    const QPointF p0 = project(from);
    QPointF p1 = project(to);
    // More than half a world apart means the other way round is shorter, so the end moves by one
    // world. From longitude 170 to −170, x goes from 350/360 to 10/360 of the width; the end
    // becomes 370/360, a step of 20 degrees instead of 340 back.
    if (p1.x() - p0.x() > worldWidth / 2) p1.rx() -= worldWidth;
    if (p0.x() - p1.x() > worldWidth / 2) p1.rx() += worldWidth;
    const double dx = p1.x() - p0.x();
    const double dy = p1.y() - p0.y();
    const double length = std::hypot(dx, dy);
    // Keeps the division defined when both places coincide; the length of 0 then puts the control
    // on the shared point.
    const double divisor = length > 1 ? length : 1;
    QPointF normal(-dy / divisor, dx / divisor);
    // Eastbound lines turn the normal round so that both directions bow north.
    if (dx / divisor > 0) normal = -normal;
    // A quadratic curve reaches only halfway to its control point, so the bow is a tenth of the
    // line's length at its middle.
    const QPointF control = (p0 + p1) / 2 + 0.2 * length * normal;
    std::vector<QPointF> points;
    points.reserve(arcPoints);
    for (int j = 0; j < arcPoints; ++j) {
        // Dividing by one less than the count makes t exactly 0 and 1 at the ends, so the curve
        // starts and finishes on the two places.
        const double t = double(j) / (arcPoints - 1);
        const double u = 1 - t;
        points.push_back(u * u * p0 + 2 * u * t * control + t * t * p1);
    }
    return points;
}

std::optional<QRectF> ConnectionMapView::fitRect() const {
    std::vector<QPointF> points;
    const std::vector<Stop> stops = allStops();
    if (!stops.empty()) {
        for (const Stop& s : stops) points.push_back(project({s.latitude, s.longitude}));
    } else {
        for (const Server& s : servers) points.push_back(project({s.latitude, s.longitude}));
    }
    if (home) points.push_back(project(*home));
    if (points.empty()) return std::nullopt;
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    QRectF rect(QPointF(left, top), QPointF(right, bottom));
    if (rect.width() < minimumFitSpan || rect.height() < minimumFitSpan) {
        // The larger shortfall sets the growth on all four sides, which keeps the centre. If the
        // minimum were 10, a 4 by 20 rectangle would grow by 3 a side to 10 by 26.
        const double grow = std::max(minimumFitSpan - rect.width(), minimumFitSpan - rect.height()) / 2;
        rect.adjust(-grow, -grow, grow, grow);
    }
    return rect;
}

ConnectionMapView::Drawing ConnectionMapView::redraw() const {
    Drawing d;
    std::vector<Server> ordered = servers;
    // Later entries are painted over earlier ones, so the most recent level ends on top. Level
    // outranks selection, and the stable sort keeps the given order among equals.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Server& a, const Server& b) {
        if (a.level != b.level) return a.level < b.level;
        return !a.selected && b.selected;
    });
    for (const Server& s : ordered) {
        const GeoCoordinate place{s.latitude, s.longitude};
        if (home) d.lines.push_back({Line::Kind::arc, s.level, s.selected, arc(*home, place)});
        d.pins.push_back({place, s.label, false, s.level, s.selected, std::nullopt});
    }
    for (const auto& route : routes) {
        if (route.empty()) continue;
        Line line{Line::Kind::route, 0, false, {}};
        if (home) line.points.push_back(project(*home));
        for (const Stop& stop : route) line.points.push_back(project({stop.latitude, stop.longitude}));
        d.lines.push_back(std::move(line));
        // With several routes the stops lose their titles and take hop 0, which `markerHeight`
        // turns into the small dot.
        const bool labelled = routes.size() == 1;
        for (const Stop& stop : route)
            d.pins.push_back({{stop.latitude, stop.longitude}, labelled ? stop.label : QString(), false, 2, true,
                              labelled ? stop.n : 0});
    }
    if (home) d.pins.push_back({*home, QStringLiteral("This Mac"), true, 2, false, std::nullopt});
    return d;
}

ConnectionMapCoordinator::Update ConnectionMapCoordinator::update(const ConnectionMapView& view) {
    Update u;
    const QString key = view.drawKey();
    if (key != drawnKey_) {
        drawnKey_ = key;
        u.redraw = true;
    }
    // The key is recorded only when a fit can happen, so one that arrives before home or any
    // server stays pending and triggers the fit on a later update. Routes alone don't release it.
    if (view.fitKey != fittedKey_ && view.canFit()) {
        fittedKey_ = view.fitKey;
        u.fit = true;
    }
    return u;
}

} // namespace tavimo
