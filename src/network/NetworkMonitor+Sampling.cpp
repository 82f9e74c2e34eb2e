// The sampling cadence, the pass, and the merge of its results with the alerts.
#include "network/NetworkMonitor.h"

#include "network/RuleBook.h"
#include "network/TrafficHistory.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/ProcessName.h"
#include "platform/SystemSound.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavimo {

namespace {

// The two intervals are in seconds, the two limits after them in milliseconds: an app counts as
// new for ten minutes, and sounds are at least two seconds apart.
constexpr double hiddenInterval = 10;
constexpr double shownInterval = 2;
constexpr qint64 newAppMillis = 600'000;
constexpr qint64 soundGapMillis = 2'000;

// Counter growth as a signed count; a jump beyond its range is clamped.
std::int64_t grown(std::uint64_t now, std::uint64_t before) {
    // Callers make sure `now` is not below `before`. Otherwise the unsigned difference would wrap:
    // 5 after 8 would come out as the largest signed value.
    const std::uint64_t delta = now - before;
    return delta > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                          : std::int64_t(delta);
}

// Looks at reverse DNS names alone, unlike displayName, which can fall back on the geolocation
// answer.
std::optional<QString> nameOf(const std::map<QString, QString>& hostNames, const QString& ip) {
    const auto found = hostNames.find(ip);
    if (found == hostNames.end() || found->second.isEmpty()) return std::nullopt;
    return found->second;
}

} // namespace

// A service handed to the monitor goes before the common instance. The accessors for processes,
// desktop, history and rules choose in the same way.
TrafficSource& NetworkMonitor::traffic() const {
    return services_.traffic ? *services_.traffic : TrafficSource::system();
}
QString NetworkMonitor::hiddenProcesses() const { return traffic().hiddenProcesses(); }

const ProcessSource& NetworkMonitor::processes() const {
    return services_.processes ? *services_.processes : ProcessSource::system();
}
const AppLookup& NetworkMonitor::desktop() const {
    return services_.desktop ? *services_.desktop : AppLookup::system();
}
TrafficHistory& NetworkMonitor::trafficHistory() const {
    return services_.trafficHistory ? *services_.trafficHistory : TrafficHistory::shared();
}
RuleBook& NetworkMonitor::rules() const { return services_.rules ? *services_.rules : RuleBook::shared(); }

void NetworkMonitor::startTimer(double interval) {
    // Replacing the old timer destroys it, so a change of pace never leaves two running. The new
    // one first fires after a full interval, which is why applyVisibility calls tick itself when
    // something comes into view.
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(int(std::lround(interval * 1000.0)));
    // The timer belongs to the monitor, so a firing never outlives it.
    connect(timer_.get(), &QTimer::timeout, this, &NetworkMonitor::tick);
    timer_->start();
}

void NetworkMonitor::setPanelVisible(bool shown) {
    panelVisible_ = shown;
    applyVisibility();
}

void NetworkMonitor::setInspectorOpen(bool open) {
    inspectorOpen_ = open;
    applyVisibility();
}

void NetworkMonitor::applyVisibility() {
    const bool wasVisible = visible_;
    visible_ = panelVisible_ || inspectorOpen_;
    // Only a change of the combined state matters: opening the inspector while the panel is shown
    // leaves the running timer as it is.
    if (visible_ == wasVisible) return;
    startTimer(visible_ ? shownInterval : hiddenInterval);
    if (visible_) tick();
}

void NetworkMonitor::tick() {
    // One pass at a time: a firing that comes while a pass is still out is dropped, not queued.
    // The flag is cleared on the main thread when the sample arrives.
    if (working_) return;
    working_ = true;
    ++tickCount_;
    // While visible, connections are read on every odd tick, so about every four seconds at the
    // two-second pace, and on even ticks too as long as none are known. While hidden they are not
    // read.
    const bool readConnections = visible_ && (tickCount_ % 2 == 1 || connections_.empty());
    const bool readFlows = inspectorOpen_;
    // With the inspector closed the flow counters are no longer followed. Forgetting the old ones
    // makes the first reading after reopening a new baseline; otherwise all growth from the time
    // in between would be counted at once.
    if (!inspectorOpen_ && flowsPrimed_) {
        flowsPrimed_ = false;
        lastFlows_.clear();
    }
    // The source is picked here, on the calling thread, and passed on as a plain pointer, so it
    // has to outlive the pass.
    lookups_.queues.background([self = QPointer(this), source = &traffic(), main = lookups_.queues.main,
                                readConnections, readFlows] {
        Sample result = sample(readConnections, readFlows, *source);
        main(self.data(), [self, result = std::move(result)] {
            if (!self) return;
            self->working_ = false;
            // This has to come before mergeFlows, which relies on the countedProcesses_ that merge
            // has just filled.
            self->merge(result.appBytes, result.connections);
            if (result.flows) self->mergeFlows(*result.flows);
        });
    });
}

NetworkMonitor::Sample NetworkMonitor::sample(bool connections, bool flows, TrafficSource& source) {
    TrafficSource::Reading reading = source.read({.appBytes = true, .connections = connections, .flows = flows});
    Sample result;
    result.appBytes = std::move(reading.appBytes).value_or(AppBytes());
    // No value means connections were not asked for, and merge then keeps the last ones. An empty
    // value means there were none, and merge clears them.
    if (connections) result.connections = connectionsOf(reading.connections.value_or(TrafficSource::Connections()));
    if (flows) result.flows = std::move(reading.flows).value_or(Flows());
    return result;
}

void NetworkMonitor::merge(const AppBytes& perProcess, const std::optional<Connections>& connectionSample) {
    const QDateTime now = clock_.now();
    // The floor of half a second keeps two passes close together from showing a burst: 50 KB after
    // 100 ms gives 100 KB/s, not 500. It also covers a clock that was set back.
    const double elapsed = lastSampleTime_ ? std::max(0.5, lastSampleTime_->msecsTo(now) / 1000.0) : 1.0;
    struct Owner {
        QString name;
        PID pid = 0;
    };
    std::map<QString, Owner> appTable;
    std::map<QString, std::pair<double, double>> rates;
    TrafficHistory& recorder = trafficHistory();

    std::map<PID, Counters> counters;
    countedProcesses_.clear();
    for (const auto& [pid, process] : perProcess) {
        const OwningApp owner = owningApp(pid, process.name, processes(), desktop());
        appTable[owner.id] = {owner.name, owner.pid};
        counters.emplace_hint(counters.end(), pid, Counters{process.down, process.up});
        const auto last = lastBytes_.find(pid);
        // A counter that went down can't be the same count carried on, so neither direction is
        // counted and the new values become the baseline. After 1000, a reading of 400 adds
        // nothing, and 700 after that adds 300.
        if (last != lastBytes_.end() && process.down >= last->second.down && process.up >= last->second.up) {
            const std::int64_t down = grown(process.down, last->second.down);
            const std::int64_t up = grown(process.up, last->second.up);
            auto& rate = rates[owner.id];
            rate.first += double(down) / elapsed;
            rate.second += double(up) / elapsed;
            TrafficBucket& total = totals_[owner.id];
            total.down += down;
            total.up += up;
            recorder.add(owner.id, down, up, now);
            countedProcesses_.insert(pid);
        } else {
            // Gives a new owner a total of zero and leaves an existing total alone.
            totals_.try_emplace(owner.id);
        }
    }
    // Replaced as a whole, so processes that are gone drop out and a later one with the same pid
    // starts without a baseline.
    lastBytes_ = std::move(counters);
    lastSampleTime_ = now;

    if (connectionSample) {
        std::map<QString, std::vector<NetConnection>> byApp;
        std::map<QString, QSet<NetConnection>> seen;
        QStringList remotes;
        for (const auto& [pid, list] : *connectionSample) {
            const auto sampled = perProcess.find(pid);
            // A process can have connections without being in the traffic reading; its name is
            // then looked up by pid.
            const QString name = sampled != perProcess.end() ? sampled->second.name : processName(pid, processes());
            const OwningApp owner = owningApp(pid, name, processes(), desktop());
            appTable.try_emplace(owner.id, Owner{owner.name, owner.pid});
            std::vector<NetConnection>& target = byApp[owner.id];
            // One process lists a connection once; only a second process of the app can repeat one.
            if (target.empty()) {
                target = list;
                continue;
            }
            // The set is built when a second process of the app turns up, from what the first one
            // listed, so apps with one process do without it.
            QSet<NetConnection>& known = seen[owner.id];
            if (known.isEmpty()) known = QSet<NetConnection>(target.begin(), target.end());
            for (const NetConnection& connection : list) {
                if (known.contains(connection)) continue;
                known.insert(connection);
                target.push_back(connection);
            }
        }
        connections_ = std::move(byApp);
        for (const auto& entry : connections_)
            for (const NetConnection& connection : entry.second) remotes.append(connection.remoteIP);
        // The answers may come after this pass, so the code below works with the names known so
        // far and a later merge picks up the rest.
        resolveNames(remotes);

        RuleBook& book = rules();
        History updated = history();
        const std::int64_t seenAt = now.toMSecsSinceEpoch();
        for (const auto& [id, list] : connections_) {
            std::map<QString, ServerUse>& servers = updated[id];
            for (const NetConnection& connection : list) {
                const std::optional<QString> host = nameOf(hostNames_, connection.remoteIP);
                // A server is new per app, not per machine: an address used by two apps counts as
                // a first contact for both.
                if (const auto known = servers.find(connection.remoteIP); known != servers.end()) {
                    known->second.ports.insert(connection.port);
                    known->second.lastSeen = now;
                    book.recordHit(connection.remoteIP, host, false);
                    continue;
                }
                servers.emplace(connection.remoteIP,
                                ServerUse{connection.remoteIP, connection.proto, {connection.port}, now, now});
                const bool blocked = book.recordHit(connection.remoteIP, host, true).has_value();
                // The sound for new servers is held back on the first sample, when there is
                // nothing earlier to compare with; the one for blocked servers is not.
                if (blocked && soundBlocked())
                    playSound(QStringLiteral("Basso"));
                else if (soundNewServer() && !firstSample_)
                    playSound(QStringLiteral("Tink"));
            }
        }
        history_ = std::move(updated);
        // Only the servers of this sample changed: the index follows them instead of
        // being built again.
        for (const auto& [id, list] : connections_)
            for (const NetConnection& connection : list)
                serverIndex_.noteUse(id, connection.remoteIP, seenAt, hostNames_, serverInfo_);
        emit changed();
    }

    QStringList active;
    std::map<QString, QString> names;
    for (const auto& [id, owner] : appTable) {
        names.emplace(id, owner.name);
        const TrafficBucket total = totals_.count(id) ? totals_.at(id) : TrafficBucket();
        // Just running is not enough to be noted as using the network. A process on its first pass
        // has no counted bytes yet, so what can bring its app in then is an entry in connections_.
        if (total.down + total.up > 0 || connections_.count(id)) active.append(id);
    }
    // Comes before the list is built, because it sets the newSince_ times from which isNew is
    // worked out below.
    noteNewApps(active, names);

    std::vector<NetApp> list;
    double totalDown = 0;
    double totalUp = 0;
    for (const auto& [id, owner] : appTable) {
        const auto total = totals_.find(id);
        const TrafficBucket counted = total != totals_.end() ? total->second : TrafficBucket();
        const auto rate = rates.find(id);
        const std::pair<double, double> perSec = rate != rates.end() ? rate->second : std::pair<double, double>();
        const auto open = connections_.find(id);
        const bool hasConnections = open != connections_.end() && !open->second.empty();
        if (counted.down + counted.up <= 0 && !hasConnections && perSec.first + perSec.second <= 0) continue;

        NetApp app{id, owner.name, owner.pid, perSec.first, perSec.second, counted.down, counted.up, {}, false};
        if (hasConnections) {
            app.connections = open->second;
            // The names go into the app's own copy; the entries in connections_ keep an empty
            // host.
            for (NetConnection& connection : app.connections) connection.host = nameOf(hostNames_, connection.remoteIP);
            std::stable_sort(app.connections.begin(), app.connections.end(), connectionOrder);
        }
        const auto since = newSince_.find(id);
        app.isNew = since != newSince_.end() && since->second.msecsTo(now) < newAppMillis;
        list.push_back(std::move(app));
    }
    // The list was filled in order of id, and the stable sort keeps that order among apps that
    // compare equal, so they don't swap places between passes.
    std::stable_sort(list.begin(), list.end(), appOrder);
    for (const NetApp& app : list) {
        totalDown += app.downPerSec;
        totalUp += app.upPerSec;
    }
    setApps(std::move(list));
    setTotalDownPerSec(totalDown);
    setTotalUpPerSec(totalUp);
    recorder.didRecord();
}

void NetworkMonitor::noteNewApps(const QStringList& activeIDs, const std::map<QString, QString>& names) {
    QStringList fresh;
    for (const QString& id : activeIDs)
        if (!knownApps_.count(id) && !fresh.contains(id)) fresh.append(id);
    if (fresh.isEmpty()) {
        firstSample_ = false;
        return;
    }
    // Has to be read before the insert below. With nothing known yet, every app would be new, so
    // that first set is stored without sounds, marks or notices.
    const bool knewAny = !knownApps_.empty();
    knownApps_.insert(fresh.begin(), fresh.end());
    defaults_.setStringList(QLatin1String(knownAppsKey), QStringList(knownApps_.begin(), knownApps_.end()));
    if (knewAny) {
        if (soundNewApp()) playSound(QStringLiteral("Glass"));
        const QDateTime now = clock_.now();
        LocalNotifications& notices =
            services_.notifications ? *services_.notifications : LocalNotifications::system();
        for (const QString& id : fresh) {
            // Set before the check on alerts, so an app is marked as new in the list even when
            // notices are off.
            newSince_[id] = now;
            if (!alertNewApps() || !services_.hasBundleIdentifier) continue;
            const auto name = names.find(id);
            const QString who = name != names.end() ? name->second : QStringLiteral("An app");
            // Asking for permission is the Mac's step; the desktop here shows notices unasked.
            notices.post(QStringLiteral("net-") + id, who + QStringLiteral(" is using the network"),
                         QStringLiteral("First time Tavimo has seen it go online. Open the Network tab to see "
                                        "where it connects."),
                         NoticeSound::none);
        }
    }
    firstSample_ = false;
}

void NetworkMonitor::playSound(const QString& name) {
    const QDateTime now = clock_.now();
    // A sound that comes too early is dropped, not delayed, and doesn't extend the wait. Several
    // new servers in one pass therefore give one sound.
    if (lastSound_.msecsTo(now) < soundGapMillis) return;
    lastSound_ = now;
    (services_.sound ? *services_.sound : SystemSound::system()).play(name);
}

void NetworkMonitor::mergeFlows(const Flows& flows) {
    ServerBytes counted = serverBytes();
    std::map<PID, QString> appOf;
    std::map<QString, Counters> current;
    for (const auto& [key, flow] : flows) {
        // Noted for every flow, also those skipped below, so that bytes left out now are not
        // counted in a later pass.
        current.emplace_hint(current.end(), key, Counters{flow.down, flow.up});
        std::int64_t down = 0;
        std::int64_t up = 0;
        if (const auto last = lastFlows_.find(key); last != lastFlows_.end()) {
            // The directions are judged apart here, unlike in merge: if only the download counter
            // fell, the upload growth still counts.
            down = flow.down >= last->second.down ? grown(flow.down, last->second.down) : 0;
            up = flow.up >= last->second.up ? grown(flow.up, last->second.up) : 0;
        } else if (flowsPrimed_) {
            // A flow missing from the previous reading is taken as opened since then, so all its
            // bytes are growth. In the first reading the same case adds nothing, as its bytes may
            // be from long before.
            down = grown(flow.down, 0);
            up = grown(flow.up, 0);
        }
        // A process new to the merge had its bytes so far left out of its app's totals.
        if ((down == 0 && up == 0) || !countedProcesses_.count(flow.pid)) continue;
        // Finding the owner can mean a walk up the process tree, so the result is kept per pid for
        // the other flows of this pass.
        auto app = appOf.find(flow.pid);
        if (app == appOf.end())
            app = appOf.emplace(flow.pid, owningApp(flow.pid, processName(flow.pid, processes()), processes(), desktop()).id)
                      .first;
        TrafficBucket& bucket = counted[app->second][flow.ip];
        bucket.down += down;
        bucket.up += up;
    }
    // Swapped in after the loop, which still compares against the old counters; flows that have
    // closed drop out with them.
    lastFlows_ = std::move(current);
    flowsPrimed_ = true;
    setServerBytes(std::move(counted));
}

} // namespace tavimo
