/*
 * Holds the view state the inspector's panes share and reports every change through the one signal
 * `changed`. Changes in the monitor, the traces or the history are merged into one queued
 * `refresh`, which also asks for missing lookups; the setters go through `announce`, and an open
 * Batch holds their signal back. Lists are not cached: each call gathers `sources` anew and hands
 * them to the `inspector` functions. Lookups go to the hooks in `Asks`, or to the monitor where a
 * hook is empty.
 */
#include "ui/network/NetworkInspectorModel.h"

#include "network/NetworkMonitor.h"
#include "network/TraceRoute.h"
#include "network/TrafficHistory.h"
#include "platform/Clock.h"

#include <algorithm>

namespace tavimo {

NetworkInspectorModel::NetworkInspectorModel(NetworkMonitor& monitor, TraceRoute& trace, TrafficHistory& history,
                                             const Clock& clock, Asks asks, QObject* parent)
    : QObject(parent), monitor_(monitor), trace_(trace), history_(history), clock_(clock), asks_(std::move(asks)),
      lastInspected_(monitor.inspectedAppID()) {
    // One slot serves all three, so changes from several of them in the same turn still cost one
    // refresh.
    connect(&monitor_, &NetworkMonitor::changed, this, &NetworkInspectorModel::monitorChanged);
    connect(&trace_, &TraceRoute::changed, this, &NetworkInspectorModel::monitorChanged);
    connect(&history_, &TrafficHistory::changed, this, &NetworkInspectorModel::monitorChanged);
}

void NetworkInspectorModel::monitorChanged() {
    if (monitor_.inspectedAppID() != lastInspected_) {
        // Stored before the traces are stopped: their `changed` leads back into this slot, which
        // would otherwise still see the old id and stop them again.
        lastInspected_ = monitor_.inspectedAppID();
        trace_.stopAll();
    }
    // A sample sets several published fields one after the other: the panes and the
    // lookups see them once, together.
    if (refreshQueued_) return;
    // The call is posted to `this`, so Qt drops it if the model is destroyed first.
    refreshQueued_ = true;
    // A batch that ends first has done the refresh.
    QMetaObject::invokeMethod(
        this, [this] { if (refreshQueued_) refresh(); }, Qt::QueuedConnection);
}

void NetworkInspectorModel::refresh() {
    // Both flags are cleared before the signal, which covers any waiting announcement, so a change
    // made by a listener can queue a new refresh.
    refreshQueued_ = false;
    announced_ = false;
    // Off screen nothing is looked up. `askedIPs_` starts without a value, which differs even from
    // an empty list.
    if (shown_ && inspectedServerIPs() != askedIPs_) lookUpInspected();
    emit changed();
}

void NetworkInspectorModel::announce() {
    if (batches_ > 0) announced_ = true;
    else emit changed();
}

// Batches nest by counting: with two open, the inner one's end takes the count from 2 to 1 and
// stays silent, and the outer one's end announces. The model must outlive its batches.
NetworkInspectorModel::Batch::Batch(NetworkInspectorModel& model) : model_(model) { ++model_.batches_; }

NetworkInspectorModel::Batch::~Batch() {
    if (--model_.batches_ > 0) return;
    // What the batch set is complete now: the refresh a monitor change queued can run
    // at once, and it announces the view state's change with its own.
    if (model_.refreshQueued_) model_.refresh();
    else if (model_.announced_) {
        // Cleared before the signal, so a listener that opens its own batch starts with nothing
        // pending.
        model_.announced_ = false;
        emit model_.changed();
    }
}

void NetworkInspectorModel::lookUpInspected() {
    // Recorded before asking, so the answers, arriving as monitor changes with the same addresses,
    // do not start another round. Without an inspected app the list is empty and no process
    // details are asked for.
    askedIPs_ = inspectedServerIPs();
    askServerInfo(*askedIPs_);
    const NetApp* app = inspectedApp();
    if (!app) return;
    if (asks_.processDetails) asks_.processDetails(*app);
    else monitor_.requestProcessDetails(*app);
}

void NetworkInspectorModel::askServerInfo(const QStringList& addresses) {
    if (asks_.serverInfo) asks_.serverInfo(addresses);
    else monitor_.lookUpServerInfo(addresses);
}

void NetworkInspectorModel::appeared() {
    shown_ = true;
    // Asks without comparing to `askedIPs_`, so showing the window again repeats the lookups and
    // picks up whatever changed while it was hidden.
    lookUpInspected();
}

void NetworkInspectorModel::disappeared() {
    shown_ = false;
    trace_.stopAll();
}

void NetworkInspectorModel::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    announce();
}

void NetworkInspectorModel::setSelectedDomain(const QString& domain) {
    if (domain == selectedDomain_) return;
    selectedDomain_ = domain;
    announce();
}

void NetworkInspectorModel::setSelectedServer(const QString& address) {
    if (address == selectedServer_) return;
    // Set before a trace is stopped, so whoever hears of the stop already reads the new selection.
    selectedServer_ = address;
    // Clearing the selection, or choosing the traced address, leaves the trace running.
    if (const std::optional<QString> traced = trace_.singleTarget(); traced && !address.isEmpty() && address != *traced)
        trace_.stopAll();
    announce();
}

namespace {
// The set is ordered, so the list does not depend on the order in which rows were opened.
QStringList listOf(const std::set<QString>& names) { return QStringList(names.begin(), names.end()); }
bool toggle(std::set<QString>& names, const QString& name, bool open) {
    // True only when the set really changed: opening an open row or closing a closed one announces
    // nothing.
    return open ? names.insert(name).second : names.erase(name) > 0;
}
} // namespace

QStringList NetworkInspectorModel::expandedDomains() const { return listOf(expandedDomains_); }
QStringList NetworkInspectorModel::expandedTop() const { return listOf(expandedTop_); }

void NetworkInspectorModel::setDomainExpanded(const QString& name, bool open) {
    if (toggle(expandedDomains_, name, open)) announce();
}

void NetworkInspectorModel::setTopExpanded(const QString& name, bool open) {
    if (toggle(expandedTop_, name, open)) announce();
}

void NetworkInspectorModel::setActivity(ActivityFilter activity) {
    if (activity == activity_) return;
    activity_ = activity;
    announce();
}

void NetworkInspectorModel::setGrouping(InspectorGrouping grouping) {
    if (grouping == grouping_) return;
    grouping_ = grouping;
    // Open rows are remembered by group name, and the new grouping builds different groups.
    expandedTop_.clear();
    if (grouping_ == InspectorGrouping::country) lookUpVisibleServers();
    announce();
}

void NetworkInspectorModel::setActivityIndex(int index) {
    // Numbers outside the range are ignored. The bound takes `all` as the last case, so one added
    // after it would be refused until this check is changed too; the next setter depends on
    // `country` in the same way.
    if (index >= 0 && index <= int(ActivityFilter::all)) setActivity(ActivityFilter(index));
}

void NetworkInspectorModel::setGroupingIndex(int index) {
    if (index >= 0 && index <= int(InspectorGrouping::country)) setGrouping(InspectorGrouping(index));
}

void NetworkInspectorModel::setChartRange(int range) {
    if (range < 0 || range > int(TrafficRange::week) || range == chartRange_) return;
    chartRange_ = range;
    announce();
}

QString NetworkInspectorModel::inspectedAppIDText() const { return monitor_.inspectedAppID().value_or(QString()); }

void NetworkInspectorModel::setInspectedAppIDText(const QString& appID) {
    const std::optional<QString> id = appID.isEmpty() ? std::nullopt : std::optional<QString>(appID);
    // Nothing is announced here: the monitor's own change comes back through `monitorChanged`,
    // which stops the traces and queues the refresh.
    if (id != monitor_.inspectedAppID()) monitor_.setInspectedAppID(id);
}

QString NetworkInspectorModel::inspectedAppName() const {
    const NetApp* app = inspectedApp();
    return app ? app->name : QString();
}

InspectorSources NetworkInspectorModel::sources() const {
    // Read once and shared with the traffic function below, so all figures from one `sources`
    // refer to the same moment.
    const QDateTime now = clock_.now();
    return InspectorSources{monitor_.apps(),
                            monitor_.history(),
                            monitor_.serverInfo(),
                            monitor_.hostNames(),
                            monitor_.serverBytes(),
                            now,
                            [this, now](const QString& appID) {
                                // Adds both directions over the last hour's buckets: 100 down and
                                // 20 up, then 50 down, make 170. The function captures `this`, so
                                // the sources must not outlive the model.
                                std::int64_t sum = 0;
                                for (const TrafficBucket& b : history_.series(appID, TrafficRange::hour, now))
                                    sum += b.down + b.up;
                                return sum;
                            },
                            clock_.locale(),
                            &monitor_.serverIndex()};
}

const NetApp* NetworkInspectorModel::inspectedApp() const {
    const std::optional<QString>& id = monitor_.inspectedAppID();
    if (!id) return nullptr;
    const auto& apps = monitor_.apps();
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const NetApp& app) { return app.id == *id; });
    // Null also when an id is set but its app is not listed, so callers test this pointer and not
    // the id.
    return found == apps.end() ? nullptr : &*found;
}

std::vector<const ServerUse*> NetworkInspectorModel::servers(const QString& appID) const {
    return inspector::servers(sources(), appID, activity_);
}

std::vector<const NetApp*> NetworkInspectorModel::visibleApps() const {
    return inspector::visibleApps(sources(), activity_, search_);
}

std::vector<DomainGroup> NetworkInspectorModel::domainGroups(const QString& appID) const {
    return inspector::domainGroups(sources(), appID, activity_);
}

std::vector<TopGroup> NetworkInspectorModel::topGroups() const {
    // The same sources serve the filter and the grouping, so both work from one time and one
    // state.
    const InspectorSources s = sources();
    return inspector::topGroups(s, inspector::visibleApps(s, activity_, search_), activity_, grouping_);
}

TrafficBucket NetworkInspectorModel::traffic(const QString& appID, const std::vector<const ServerUse*>& list) const {
    return inspector::traffic(sources(), appID, list);
}

QStringList NetworkInspectorModel::inspectedServerIPs() const {
    const NetApp* app = inspectedApp();
    return app ? inspector::sortedAddresses(servers(app->id)) : QStringList();
}

void NetworkInspectorModel::lookUpVisibleServers() {
    const InspectorSources s = sources();
    // Covers the apps that pass the search and activity filter, not just the inspected one.
    // `askedIPs_` is left alone, since it tracks the inspected app's addresses only.
    askServerInfo(inspector::visibleServerAddresses(s, inspector::visibleApps(s, activity_, search_), activity_));
}

// Defined here because turning these references into QObject pointers needs the full classes,
// which the header only declares.
QObject* NetworkInspectorModel::netObject() const { return &monitor_; }
QObject* NetworkInspectorModel::traceObject() const { return &trace_; }
QObject* NetworkInspectorModel::historyObject() const { return &history_; }

} // namespace tavimo
