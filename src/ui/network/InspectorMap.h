#pragma once

#include "network/ServerInfo.h"
#include "network/ServerUse.h"
#include "network/TraceRoute.h"
#include "ui/network/ConnectionMapView.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

// What the inspector's map is given: this machine's place, the inspected app's servers
// merged by place, the traced routes, and the key that refits the map when the choice
// of app, domain, server, places or traces changes. Pure: everything comes in.
namespace inspector_map {

struct Inputs {
    // The inspected app; none shows no servers.
    std::optional<QString> inspectedAppID;
    bool hasInspectedApp = false;
    // The inspected app's servers in the activity window, in the list model's order.
    std::vector<const ServerUse*> servers;
    const std::map<QString, ServerInfo>* serverInfo = nullptr;
    // The domain key of an address, as the list's domain rows have it.
    std::function<QString(const QString& ip)> domainOf;
    QString selectedDomain;  // empty: none
    QString selectedServer;  // empty: none
    QDateTime now;
    QStringList traceOrder;
    const std::map<QString, TraceRoute::Job>* traceJobs = nullptr;
    QLocale locale = QLocale();
};

// The city, else the country's name in the locale (its code when the locale has none),
// else the address.
QString placeLabel(const QString& ip, const ServerInfo* info, const QLocale& locale);
// This machine's place when its answer has both coordinates.
std::optional<GeoCoordinate> home(const std::optional<ServerInfo>& homeInfo);
// 2 below 8 s since the server was last seen, 1 below 600 s, else 0.
int level(const QDateTime& lastSeen, const QDateTime& now);
// One dot per "%.2f,%.2f" place: the first label kept, the higher level and either
// selection winning, with the coordinates of the server that replaced the entry.
// A selected domain filters unless a server is selected.
std::vector<ConnectionMapView::Server> servers(const Inputs& in);
// One route per traced address in order, of its hops with known places.
std::vector<std::vector<ConnectionMapView::Stop>> routes(const Inputs& in);
// "app|domain|server|dots|traced,addresses|stops".
QString fitKey(const Inputs& in, std::size_t serverCount, const std::vector<std::vector<ConnectionMapView::Stop>>& routes);
// The whole map for these inputs.
ConnectionMapView view(const Inputs& in, const std::optional<ServerInfo>& homeInfo);
// The caption in the map's corner.
QString caption(bool hasInspectedApp, const QString& serviceName);
// The geolocation service's name as the caption gives it: the host of its address.
QString serviceName(const QString& serviceAddress);

} // namespace inspector_map

} // namespace tavimo
