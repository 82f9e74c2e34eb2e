/*
 * Turns the inspector's state into the plain values the world map draws, keeping nothing between
 * calls. `view` runs the steps in order: this machine's place, the server dots, the trace routes,
 * then the fit key, which needs the dot count and the routes and so comes last. Servers and hops
 * pass through the same `located` check, so an address without both coordinates appears in neither
 * the drawing nor the key's counts.
 */
#include "ui/network/InspectorMap.h"

#include "platform/CFormat.h"
#include "platform/RegionName.h"

#include <QUrl>
#include <unordered_map>

namespace tavimo::inspector_map {

namespace {

// The answer for an address when it has both coordinates.
const ServerInfo* located(const std::map<QString, ServerInfo>* info, const QString& ip) {
    if (!info) return nullptr;
    const auto it = info->find(ip);
    if (it == info->end() || !it->second.latitude || !it->second.longitude) return nullptr;
    // Points into the caller's map, so it must not be kept past that entry.
    return &it->second;
}

} // namespace

QString placeLabel(const QString& ip, const ServerInfo* info, const QLocale& locale) {
    // An empty city or code from the service names nothing, as in the location text.
    if (info && info->city && !info->city->isEmpty()) return *info->city;
    if (info && info->countryCode && !info->countryCode->isEmpty()) return regionName(*info->countryCode, locale);
    return ip;
}

std::optional<GeoCoordinate> home(const std::optional<ServerInfo>& homeInfo) {
    if (!homeInfo || !homeInfo->latitude || !homeInfo->longitude) return std::nullopt;
    return GeoCoordinate{*homeInfo->latitude, *homeInfo->longitude};
}

int level(const QDateTime& lastSeen, const QDateTime& now) {
    // The limits belong to the lower level: exactly 8 s gives 1 and exactly 600 s gives 0. A
    // `lastSeen` later than `now` gives negative seconds and so 2.
    const double seconds = lastSeen.msecsTo(now) / 1000.0;
    if (seconds < 8) return 2;
    if (seconds < 600) return 1;
    return 0;
}

std::vector<ConnectionMapView::Server> servers(const Inputs& in) {
    std::vector<ConnectionMapView::Server> out;
    if (!in.hasInspectedApp) return out;
    const bool filterDomain = !in.selectedDomain.isEmpty() && in.selectedServer.isEmpty();
    std::unordered_map<QString, std::size_t> position;
    for (const ServerUse* use : in.servers) {
        const ServerInfo* info = located(in.serverInfo, use->ip);
        if (!info) continue;
        // With the filter on but no `domainOf` to ask, no server can be matched and every one is
        // dropped.
        if (filterDomain && (!in.domainOf || in.domainOf(use->ip) != in.selectedDomain)) continue;
        const int lvl = level(use->lastSeen, in.now);
        const bool selected = use->ip == in.selectedServer;
        const double lat = *info->latitude, lon = *info->longitude;
        // Two decimals decide what counts as one place: latitudes 52.516 and 52.524 both print as
        // 52.52 and share a dot if their longitudes agree too.
        const QString key = cFormat("%.2f,%.2f", lat, lon);
        // Remembers the index the new dot is about to get. An index stays right when `out` grows
        // and moves its elements, where a pointer would not.
        const auto [it, fresh] = position.try_emplace(key, out.size());
        if (fresh) {
            out.push_back({key, lat, lon, placeLabel(use->ip, info, in.locale), lvl, selected});
            continue;
        }
        ConnectionMapView::Server& kept = out[it->second];
        // Id and label stay those of the first server. The maximum and the "or" matter because
        // either condition alone brings us here: a selected server of level 0 landing on a dot of
        // level 2 must leave it at 2, and a livelier unselected one must not clear a selection.
        if (lvl > kept.level || selected)
            kept = {kept.id, lat, lon, kept.label, std::max(kept.level, lvl), kept.selected || selected};
    }
    return out;
}

std::vector<std::vector<ConnectionMapView::Stop>> routes(const Inputs& in) {
    std::vector<std::vector<ConnectionMapView::Stop>> out;
    for (const QString& address : in.traceOrder) {
        std::vector<ConnectionMapView::Stop> route;
        if (in.traceJobs) {
            const auto job = in.traceJobs->find(address);
            if (job != in.traceJobs->end()) {
                for (const TraceRoute::Hop& hop : job->second.hops) {
                    // Left out hops leave gaps in the numbers, since each stop carries its own
                    // `n`: with only hops 1 and 4 located, the route has stops 1 and 4.
                    if (!hop.ip) continue;
                    const ServerInfo* info = located(in.serverInfo, *hop.ip);
                    if (!info) continue;
                    route.push_back({hop.n, *info->latitude, *info->longitude, placeLabel(*hop.ip, info, in.locale)});
                }
            }
        }
        // Pushed even when empty, for an address without a job or located hops, so that route i
        // always belongs to `traceOrder[i]`.
        out.push_back(std::move(route));
    }
    return out;
}

QString fitKey(const Inputs& in, std::size_t serverCount, const std::vector<std::vector<ConnectionMapView::Stop>>& routes) {
    // Only the number of stops and dots enters the key, so a hop that gets its place changes it,
    // while a dot that merely changes level does not.
    std::size_t stops = 0;
    for (const auto& r : routes) stops += r.size();
    return QStringList{in.inspectedAppID.value_or(QString()), in.selectedDomain, in.selectedServer,
                       QString::number(serverCount)}
               .join(u'|') +
           u'|' + in.traceOrder.join(u',') + u'|' + QString::number(stops);
}

ConnectionMapView view(const Inputs& in, const std::optional<ServerInfo>& homeInfo) {
    ConnectionMapView v;
    v.home = home(homeInfo);
    v.servers = servers(in);
    v.routes = routes(in);
    v.fitKey = fitKey(in, v.servers.size(), v.routes);
    return v;
}

QString caption(bool hasInspectedApp, const QString& serviceName) {
    if (!hasInspectedApp) return QStringLiteral("Pick an app on the left.");
    return QStringLiteral("Server locations come from ") + serviceName + QStringLiteral(" and are approximate.");
}

QString serviceName(const QString& serviceAddress) {
    // Text without a scheme, such as "example.com/json", parses as a path with an empty host, and
    // is then shown whole.
    const QString host = QUrl(serviceAddress).host();
    return host.isEmpty() ? serviceAddress : host;
}

} // namespace tavimo::inspector_map
