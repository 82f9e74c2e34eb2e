#pragma once

#include "ui/network/InspectorLists.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <set>

namespace tavimo {

class Clock;
class NetworkMonitor;
class TraceRoute;
class TrafficHistory;

// The Network Inspector's state that its three panes share (search, selections, open
// rows, filters, the chart's range) and the lists they all read, recomputed from the
// monitor on every call. The inspected app is the monitor's, so the Network tab can
// choose it before the window opens. Also asks for places and process details and
// stops route traces when the inspector's choices say so. Main thread only.
//
// The lists hand out pointers into the monitor's published state: valid until the
// monitor's next change, so a pane reads them again on `changed`.
class NetworkInspectorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The inspector's window owner makes its model.")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // "" for none.
    Q_PROPERTY(QString selectedDomain READ selectedDomain WRITE setSelectedDomain NOTIFY changed)
    Q_PROPERTY(QString selectedServer READ selectedServer WRITE setSelectedServer NOTIFY changed)
    Q_PROPERTY(QStringList expandedDomains READ expandedDomains NOTIFY changed)
    Q_PROPERTY(QStringList expandedTop READ expandedTop NOTIFY changed)
    // ActivityFilter, InspectorGrouping and TrafficRange as their case numbers.
    Q_PROPERTY(int activity READ activityIndex WRITE setActivityIndex NOTIFY changed)
    Q_PROPERTY(int grouping READ groupingIndex WRITE setGroupingIndex NOTIFY changed)
    Q_PROPERTY(int chartRange READ chartRange WRITE setChartRange NOTIFY changed)
    // The monitor's inspected app id, "" for none; its name, "" while it is not listed.
    Q_PROPERTY(QString inspectedAppID READ inspectedAppIDText WRITE setInspectedAppIDText NOTIFY changed)
    Q_PROPERTY(QString inspectedAppName READ inspectedAppName NOTIFY changed)
    Q_PROPERTY(QObject* net READ netObject CONSTANT)
    Q_PROPERTY(QObject* trace READ traceObject CONSTANT)
    Q_PROPERTY(QObject* history READ historyObject CONSTANT)

public:
    // The lookups the inspector asks of the monitor; none: the monitor's own.
    struct Asks {
        std::function<void(const QStringList&)> serverInfo;
        std::function<void(const NetApp&)> processDetails;
    };

    NetworkInspectorModel(NetworkMonitor& monitor, TraceRoute& trace, TrafficHistory& history, const Clock& clock,
                          Asks asks = {}, QObject* parent = nullptr);

    // While one lives, `changed` waits: a click that sets several fields (and the
    // monitor's or the traces' changes that follow from them) is announced once, when
    // the last batch ends, so the panes are made again once per click.
    class Batch {
    public:
        explicit Batch(NetworkInspectorModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        NetworkInspectorModel& model_;
    };

    NetworkMonitor& monitor() const { return monitor_; }
    TraceRoute& traceRoute() const { return trace_; }
    TrafficHistory& trafficHistory() const { return history_; }
    const Clock& clock() const { return clock_; }

    // --- view state ---
    const QString& search() const { return search_; }
    void setSearch(const QString& text);
    const QString& selectedDomain() const { return selectedDomain_; }
    void setSelectedDomain(const QString& domain);
    const QString& selectedServer() const { return selectedServer_; }
    // Choosing another server than the one traced alone stops that trace.
    void setSelectedServer(const QString& address);
    QStringList expandedDomains() const;
    bool isDomainExpanded(const QString& name) const { return expandedDomains_.count(name) > 0; }
    Q_INVOKABLE void setDomainExpanded(const QString& name, bool open);
    QStringList expandedTop() const;
    bool isTopExpanded(const QString& name) const { return expandedTop_.count(name) > 0; }
    Q_INVOKABLE void setTopExpanded(const QString& name, bool open);
    ActivityFilter activity() const { return activity_; }
    void setActivity(ActivityFilter activity);
    InspectorGrouping grouping() const { return grouping_; }
    // Closes every group; the country grouping asks for the listed servers' places.
    void setGrouping(InspectorGrouping grouping);
    int activityIndex() const { return int(activity_); }
    void setActivityIndex(int index);
    int groupingIndex() const { return int(grouping_); }
    void setGroupingIndex(int index);
    int chartRange() const { return chartRange_; }
    void setChartRange(int range);

    QString inspectedAppIDText() const;
    // Inspecting another app stops every route trace (through the monitor's change).
    void setInspectedAppIDText(const QString& appID);
    QString inspectedAppName() const;

    // --- the lists, computed on each call ---
    InspectorSources sources() const;
    const NetApp* inspectedApp() const;
    std::vector<const ServerUse*> servers(const QString& appID) const;
    std::vector<const NetApp*> visibleApps() const;
    std::vector<DomainGroup> domainGroups(const QString& appID) const;
    std::vector<TopGroup> topGroups() const;
    TrafficBucket traffic(const QString& appID, const std::vector<const ServerUse*>& servers) const;
    QStringList inspectedServerIPs() const;
    // Asks for the places of every listed server.
    Q_INVOKABLE void lookUpVisibleServers();

    // --- the window's comings and goings ---
    // On screen: the inspected app's places and details are asked for.
    void appeared();
    // Off screen: every route trace stops.
    void disappeared();
    bool isShown() const { return shown_; }

    QObject* netObject() const;
    QObject* traceObject() const;
    QObject* historyObject() const;

signals:
    // Once per turn of the event loop after the monitor, the traces or the history
    // changed, and at once after a change of the view state (outside a Batch).
    void changed();

private:
    void monitorChanged();
    void refresh();
    // `changed` now, or when the batch ends.
    void announce();
    void lookUpInspected();
    void askServerInfo(const QStringList& addresses);

    NetworkMonitor& monitor_;
    TraceRoute& trace_;
    TrafficHistory& history_;
    const Clock& clock_;
    Asks asks_;

    QString search_;
    QString selectedDomain_;
    QString selectedServer_;
    std::set<QString> expandedDomains_;
    ActivityFilter activity_ = ActivityFilter::all;
    InspectorGrouping grouping_ = InspectorGrouping::app;
    std::set<QString> expandedTop_;
    int chartRange_ = 0;

    bool shown_ = false;
    bool refreshQueued_ = false;
    int batches_ = 0;
    bool announced_ = false;  // a change waits for the batch to end
    std::optional<QString> lastInspected_;
    // The addresses last asked for, so a new sample with the same ones asks nothing.
    std::optional<QStringList> askedIPs_;
};

} // namespace tavimo
