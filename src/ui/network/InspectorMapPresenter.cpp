/*
 * Collects the inspector's state into one `Inputs`, has the map view and caption built from it,
 * stores both and emits `changed`. It does so at construction and on every `refresh`, always from
 * scratch. Without a model the view is empty and the caption is the one for no app.
 */
#include "ui/network/InspectorMapPresenter.h"

#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "platform/Defaults.h"
#include "ui/network/InspectorMap.h"
#include "ui/network/NetworkInspectorModel.h"

namespace tavimo {

InspectorMapPresenter::InspectorMapPresenter(QObject* parent) : InspectorFollower(parent) { refresh(); }

void InspectorMapPresenter::refresh() {
    const QString service = inspector_map::serviceName(
        Defaults::shared()
            .string(QLatin1String(NetworkMonitor::geolocationServiceKey))
            .value_or(QLatin1String(NetworkMonitor::defaultGeolocationService)));
    if (!model()) {
        view_ = {};
        caption_ = inspector_map::caption(false, service);
        emit changed();
        return;
    }
    const NetworkInspectorModel& m = *model();
    // `domainOf` below captures this local by reference, so it has to stay alive until `view` has
    // returned.
    const InspectorSources sources = m.sources();
    const NetApp* app = m.inspectedApp();
    inspector_map::Inputs in;
    in.inspectedAppID = m.monitor().inspectedAppID();
    // An id can be set while its app is not listed: the id then still enters the fit key, but
    // there are no dots.
    in.hasInspectedApp = app != nullptr;
    if (app) in.servers = m.servers(app->id);
    in.serverInfo = &sources.serverInfo;
    in.domainOf = [&sources](const QString& ip) { return inspector::domainKey(sources, ip); };
    in.selectedDomain = m.selectedDomain();
    in.selectedServer = m.selectedServer();
    in.now = sources.now;
    in.traceOrder = m.traceRoute().order();
    in.traceJobs = &m.traceRoute().jobs();
    in.locale = sources.locale;
    view_ = inspector_map::view(in, m.monitor().homeInfo());
    caption_ = inspector_map::caption(app != nullptr, service);
    emit changed();
}

} // namespace tavimo
