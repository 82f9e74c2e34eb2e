/*
 * Decides what the route-tracing buttons say and do, and words the lines of the route boxes. The
 * two presses act on the TraceRoute they are given, while the other functions only work out texts
 * or choices from their arguments and keep no state. Labels and presses test the same conditions,
 * the single target for one address and a count of 2 or more for all routes, so such a test must
 * be changed in both places for a button to do what it says.
 */
#include "ui/network/RouteTracing.h"

#include "network/NetworkMonitor.h"
#include "network/ServerInfo.h"
#include "network/ServerUse.h"
#include "platform/RegionName.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavimo::route_tracing {

namespace {
QString nameOrAddress(const NetworkMonitor& monitor, const QString& ip) { return monitor.displayName(ip).value_or(ip); }
// A text that is there but empty counts as missing, so it adds no blank place or stray separator.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }
} // namespace

QString traceRouteLabel(const std::optional<QString>& singleTarget, bool running, const QString& ip) {
    if (singleTarget != ip) return QStringLiteral("Trace route");
    return running ? QStringLiteral("Stop tracing") : QStringLiteral("Hide route");
}

QString traceAllLabel(int traceCount, bool running, int publicCount) {
    // With 3 public servers the label reads "Trace all 3"; above maxTargets the number stays at
    // maxTargets.
    if (traceCount < 2) return QStringLiteral("Trace all ") + QString::number(std::min(TraceRoute::maxTargets, publicCount));
    return running ? QStringLiteral("Stop tracing") : QStringLiteral("Hide routes");
}

bool offersTraceAll(int publicCount, int traceCount) { return publicCount >= 2 || traceCount >= 2; }

QStringList publicAddresses(const std::vector<const ServerUse*>& servers) {
    QStringList out;
    for (const ServerUse* use : servers)
        if (!NetworkMonitor::isPrivateAddress(use->ip)) out.append(use->ip);
    return out;
}

void traceRoutePressed(TraceRoute& trace, const NetworkMonitor& monitor, const QString& ip) {
    // Whether the trace still runs does not matter here, so the same branch answers a press on
    // "Stop tracing" and on "Hide route".
    if (trace.singleTarget() == ip) {
        trace.stopAll();
        return;
    }
    const QString label = nameOrAddress(monitor, ip);
    trace.stopAll();
    trace.start(ip, label);
}

void traceAllPressed(TraceRoute& trace, const NetworkMonitor& monitor, const QString& appName,
                     const QStringList& publicIPs) {
    if (trace.order().size() >= 2) {
        trace.stopAll();
        return;
    }
    std::vector<std::pair<QString, QString>> targets;
    for (const QString& ip : publicIPs) targets.emplace_back(ip, nameOrAddress(monitor, ip));
    // The whole list is handed over: no limit is applied here, while traceAllLabel() caps the
    // number it shows.
    trace.traceAll(targets, appName);
}

QString headline(bool running, const QDateTime& started, const QDateTime& now, int count, const QString& one,
                 const QString& many) {
    if (!running) return QString::number(count) + (count == 1 ? one : many);
    // Integer division truncates toward zero; a clock set back shows 0, not a negative time.
    const qint64 seconds = std::max<qint64>(0, started.msecsTo(now) / 1000);
    return QStringLiteral("Tracing… ") + QString::number(seconds) + QStringLiteral(" s");
}

QString msText(const std::optional<double>& ms) {
    // NaN and infinity are turned away first because lround() has no defined result for them.
    if (!ms || !std::isfinite(*ms)) return QStringLiteral("–");
    return QString::number(std::lround(*ms)) + QStringLiteral(" ms");
}

QString hopPlace(const TraceRoute::Hop& hop, const std::map<QString, ServerInfo>& serverInfo, const QLocale& locale) {
    if (!hop.ip) return QStringLiteral("No answer");
    // Private addresses are settled before the map is searched; otherwise one without an entry
    // would read "Looking up…".
    if (NetworkMonitor::isPrivateAddress(*hop.ip)) return QStringLiteral("Your network / your provider");
    const auto found = serverInfo.find(*hop.ip);
    if (found == serverInfo.end()) return QStringLiteral("Looking up…");
    const ServerInfo& info = found->second;
    QStringList parts;
    if (present(info.city)) parts.append(*info.city);
    else if (present(info.countryCode)) parts.append(regionName(*info.countryCode, locale));
    if (const std::optional<QString> op = info.operatorText(); present(op)) parts.append(*op);
    return parts.join(QStringLiteral(" · "));
}

HopLine hopLine(const TraceRoute::Hop& hop, const std::map<QString, ServerInfo>& serverInfo, const QLocale& locale) {
    return HopLine{hop.n, hopPlace(hop, serverInfo, locale), hop.ip.value_or(QStringLiteral("*")), msText(hop.ms)};
}

QString routePath(const TraceRoute::Job* job, const std::map<QString, ServerInfo>& serverInfo) {
    QStringList places;
    if (job) {
        for (const TraceRoute::Hop& hop : job->hops) {
            if (!hop.ip) continue;
            const auto found = serverInfo.find(*hop.ip);
            if (found == serverInfo.end() || !present(found->second.city)) continue;
            // Only the last place is compared, and silent routers are skipped before this point:
            // Oslo, a silent router, Oslo, Hamburg, Oslo gives "You → Oslo → Hamburg → Oslo".
            if (places.isEmpty() || places.last() != *found->second.city) places.append(*found->second.city);
        }
    }
    if (!places.isEmpty()) return QStringLiteral("You → ") + places.join(QStringLiteral(" → "));
    if (job && job->running) return QStringLiteral("Tracing…");
    return QStringLiteral("No places found on the way");
}

QString latestTime(const TraceRoute::Job* job) {
    if (!job) return msText(std::nullopt);
    // The search runs from the far end and tests whether a time exists, not its value, so 0.0
    // counts as one. Times of 10, 24.4 and none give "24 ms".
    const auto last = std::find_if(job->hops.rbegin(), job->hops.rend(), [](const TraceRoute::Hop& h) { return h.ms; });
    return msText(last == job->hops.rend() ? std::nullopt : last->ms);
}

RouteLine routeLine(const QString& ip, const TraceRoute::Job* job, const std::map<QString, ServerInfo>& serverInfo) {
    // A job without hops gets the same badge as no job. Once there are hops, the number includes
    // routers that did not answer.
    const bool anyHop = job && !job->hops.empty();
    return RouteLine{anyHop ? QString::number(job->hops.size()) : QStringLiteral("…"), job ? job->label : ip,
                     routePath(job, serverInfo), latestTime(job)};
}

} // namespace tavimo::route_tracing
