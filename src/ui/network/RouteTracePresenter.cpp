/*
 * Turns the state of the route traces into the label, headline and row maps of one inspector
 * control, and a press of that control into a start or a stop. refresh() rebuilds the shown fields
 * through refreshSingle() or refreshAll(), chosen by allRoutes_, and emits signals only for what
 * differs from before. It runs from the constructor, the two setters and a one-second timer that
 * it starts and stops itself. press() acts on the traces alone and leaves the fields as they are,
 * so its effect shows at the next refresh().
 */
#include "ui/network/RouteTracePresenter.h"

#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "ui/network/NetworkInspectorModel.h"
#include "ui/network/RouteTracing.h"

#include <QVariantMap>
#include <tuple>

namespace tavimo {

namespace {
// The units begin with a space because headline() joins them straight to the number: 1 gives "1
// stop", 3 gives "3 stops".
const QString stopUnit = QStringLiteral(" stop");
const QString stopsUnit = QStringLiteral(" stops");
const QString routeUnit = QStringLiteral(" route");
const QString routesUnit = QStringLiteral(" routes");
} // namespace

RouteTracePresenter::RouteTracePresenter(QObject* parent) : InspectorFollower(parent) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &RouteTracePresenter::refresh);
    refresh();
}

void RouteTracePresenter::setAddress(const QString& address) {
    if (address == address_) return;
    address_ = address;
    // The fields are rebuilt before targetChanged() goes out, so a slot that reads the label or
    // rows on that signal gets those of the new address.
    refresh();
    emit targetChanged();
}

void RouteTracePresenter::setAllRoutes(bool all) {
    if (all == allRoutes_) return;
    allRoutes_ = all;
    refresh();
    emit targetChanged();
}

QString RouteTracePresenter::help() const {
    return allRoutes_ ? route_tracing::traceAllHelp : route_tracing::traceRouteHelp;
}
QString RouteTracePresenter::waitingText() const { return route_tracing::waitingText; }
QString RouteTracePresenter::note() const { return route_tracing::note; }

QStringList RouteTracePresenter::publicIPs() const {
    const NetApp* app = model() ? model()->inspectedApp() : nullptr;
    return app ? route_tracing::publicAddresses(model()->servers(app->id)) : QStringList();
}

void RouteTracePresenter::press() {
    if (!model()) return;
    TraceRoute& trace = model()->traceRoute();
    if (!allRoutes_) {
        // An empty address is ignored, so a control without a target cannot end the trace of
        // another address.
        if (!address_.isEmpty()) route_tracing::traceRoutePressed(trace, model()->monitor(), address_);
        return;
    }
    const NetApp* app = model()->inspectedApp();
    route_tracing::traceAllPressed(trace, model()->monitor(), app ? app->name : QString(), publicIPs());
}

void RouteTracePresenter::refresh() {
    // std::tie holds references and make_tuple holds copies, so after the rebuild current reads
    // the new values while was still has the old ones. With copies on both sides the comparison
    // below would never find a change.
    const auto current = std::tie(offered_, buttonLabel_, showsBox_, headline_, waiting_);
    const auto was = std::make_tuple(offered_, buttonLabel_, showsBox_, headline_, waiting_);
    const QVariantList hopsWere = hops_;
    const QVariantList routesWere = routes_;
    if (allRoutes_) refreshAll();
    else refreshSingle();
    const bool running = model() && model()->traceRoute().isRunning();
    if (showsBox_ && running) {
        // Calling start() on an active timer begins its interval anew, so refreshes arriving
        // faster than once a second would keep putting off the tick.
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
    if (current != was) emit changed();
    if (hops_ != hopsWere || routes_ != routesWere) emit linesChanged();
}

void RouteTracePresenter::refreshSingle() {
    offered_ = true;
    hops_.clear();
    routes_.clear();
    if (!model()) {
        buttonLabel_ = route_tracing::traceRouteLabel(std::nullopt, false, address_);
        showsBox_ = waiting_ = false;
        headline_.clear();
        return;
    }
    const TraceRoute& trace = model()->traceRoute();
    const bool running = trace.isRunning();
    buttonLabel_ = route_tracing::traceRouteLabel(trace.singleTarget(), running, address_);
    // An optional without a value equals no address, not even an empty one, so the box stays
    // hidden while no single address is traced.
    showsBox_ = trace.singleTarget() == address_;
    if (!showsBox_) {
        headline_.clear();
        waiting_ = false;
        return;
    }
    const InspectorSources sources = model()->sources();
    const std::vector<TraceRoute::Hop> hops = trace.singleTargetHops();
    headline_ = route_tracing::headline(running, trace.started(), sources.now, int(hops.size()), stopUnit, stopsUnit);
    waiting_ = hops.empty();
    for (const TraceRoute::Hop& hop : hops) {
        const route_tracing::HopLine line = route_tracing::hopLine(hop, sources.serverInfo, sources.locale);
        hops_.append(QVariantMap{{QStringLiteral("n"), line.n},
                                 {QStringLiteral("place"), line.place},
                                 {QStringLiteral("address"), line.address},
                                 {QStringLiteral("ms"), line.ms}});
    }
}

void RouteTracePresenter::refreshAll() {
    hops_.clear();
    routes_.clear();
    waiting_ = false;
    if (!model()) {
        offered_ = showsBox_ = false;
        buttonLabel_ = route_tracing::traceAllLabel(0, false, 0);
        headline_.clear();
        return;
    }
    const TraceRoute& trace = model()->traceRoute();
    const bool running = trace.isRunning();
    const int traces = int(trace.order().size());
    const int publicCount = int(publicIPs().size());
    offered_ = route_tracing::offersTraceAll(publicCount, traces);
    buttonLabel_ = route_tracing::traceAllLabel(traces, running, publicCount);
    // A lone trace gets no box here: with 1 trace and 5 public servers the control is offered as
    // "Trace all 5", yet showsBox_ is false.
    showsBox_ = offered_ && traces >= 2;
    if (!showsBox_) {
        headline_.clear();
        return;
    }
    const InspectorSources sources = model()->sources();
    headline_ = route_tracing::headline(running, trace.started(), sources.now, traces, routeUnit, routesUnit);
    for (const QString& ip : trace.order()) {
        // A listed address without a job passes a null pointer on, and routeLine() then shows the
        // address itself as title with "…" as badge.
        const auto job = trace.jobs().find(ip);
        const route_tracing::RouteLine line =
            route_tracing::routeLine(ip, job == trace.jobs().end() ? nullptr : &job->second, sources.serverInfo);
        routes_.append(QVariantMap{{QStringLiteral("ip"), ip},
                                   {QStringLiteral("badge"), line.badge},
                                   {QStringLiteral("title"), line.title},
                                   {QStringLiteral("path"), line.path},
                                   {QStringLiteral("latest"), line.latest}});
    }
}

} // namespace tavimo
