#pragma once

#include "network/TraceRoute.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace tavimo {

class NetworkMonitor;
struct ServerInfo;
struct ServerUse;

// The inspector's route-tracing controls: what their buttons say and do, and the texts
// of the route boxes, from the traces and the places found so far. Pure except for the
// two presses, which act on the traces.
namespace route_tracing {

inline const QString traceRouteHelp =
    QStringLiteral("Shows the route your data takes to this server, router by router, on the map.");
inline const QString traceAllHelp =
    QStringLiteral("Traces the route to every server this app talks to (up to 8 at once) and shows them on the map.");
inline const QString waitingText = QStringLiteral("Following the route, router by router…");
inline const QString note = QStringLiteral(
    "Each stop is a router your data passes through. Some routers don't answer, and places are approximate.");

// "Stop tracing" / "Hide route" while `ip` is the one address traced, else "Trace route".
QString traceRouteLabel(const std::optional<QString>& singleTarget, bool running, const QString& ip);
// "Trace all N" (N at most 8) while fewer than 2 traces exist, else "Stop tracing" / "Hide routes".
QString traceAllLabel(int traceCount, bool running, int publicCount);
// The trace-all control is offered for 2 or more public servers, or while 2 or more traces exist.
bool offersTraceAll(int publicCount, int traceCount);
// The addresses of `servers` that are not private, in the list's order.
QStringList publicAddresses(const std::vector<const ServerUse*>& servers);

// Stops the traces of `ip` when it is the one traced; otherwise ends every trace and
// traces `ip` alone, labelled with its name (the address without one).
void traceRoutePressed(TraceRoute& trace, const NetworkMonitor& monitor, const QString& ip);
// Stops every trace while 2 or more exist; otherwise traces the first eight of the
// public addresses, each labelled with its name (the address without one).
void traceAllPressed(TraceRoute& trace, const NetworkMonitor& monitor, const QString& appName,
                     const QStringList& publicIPs);

// "Tracing… N s" (whole seconds since `started`) while running, else the count and its
// unit: `one` after 1 ("1 stop"), `many` after any other count ("0 stops", "5 stops").
QString headline(bool running, const QDateTime& started, const QDateTime& now, int count, const QString& one,
                 const QString& many);
// The round-trip time rounded half away from zero, "12 ms"; "–" without one.
QString msText(const std::optional<double>& ms);
// Where a router is: "No answer", "Your network / your provider", place · operator,
// "Looking up…" while its answer has not come, "" for an answer that names nothing.
QString hopPlace(const TraceRoute::Hop& hop, const std::map<QString, ServerInfo>& serverInfo,
                 const QLocale& locale = QLocale());

// One router line of the box of one address.
struct HopLine {
    int n = 0;
    QString place;
    QString address;  // "*" for a router that did not answer
    QString ms;
    bool operator==(const HopLine&) const = default;
};
HopLine hopLine(const TraceRoute::Hop& hop, const std::map<QString, ServerInfo>& serverInfo,
                const QLocale& locale = QLocale());

// One route line of the box of several addresses; `job` is null when the address has none.
struct RouteLine {
    QString badge;  // the hops so far, "…" before the first
    QString title;
    QString path;
    QString latest;
    bool operator==(const RouteLine&) const = default;
};
RouteLine routeLine(const QString& ip, const TraceRoute::Job* job, const std::map<QString, ServerInfo>& serverInfo);
// "You → A → B" over the routers' cities with repeats in a row collapsed; "Tracing…"
// while the trace runs without a city yet; else "No places found on the way".
QString routePath(const TraceRoute::Job* job, const std::map<QString, ServerInfo>& serverInfo);
// The time of the last hop that has one, "–" when none has.
QString latestTime(const TraceRoute::Job* job);

} // namespace route_tracing

} // namespace tavimo
