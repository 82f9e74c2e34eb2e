#pragma once

#include "network/NetApp.h"
#include "network/ServerInfo.h"
#include "network/ServerUse.h"
#include "network/TrafficBucket.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tavimo {

class ServerIndex;

// The activity window of an app's servers: the last 30 s, the last hour, or all.
enum class ActivityFilter { now, hour, all };
// "Now", "1 hour", "All".
QString activityFilterText(ActivityFilter filter);

// What one row of the inspector's list stands for.
enum class InspectorGrouping { app, domain, country };
// "App", "Domain", "Country".
QString inspectorGroupingText(InspectorGrouping grouping);

// One registrable domain (or "IP Addresses") of one app with its servers, by address.
struct DomainGroup {
    QString name;
    std::vector<const ServerUse*> servers;
};

// One domain or country of the list grouped by domain or country, with its apps by
// name and how many distinct servers it holds.
struct TopGroup {
    QString name;
    std::vector<const NetApp*> apps;
    int serverCount = 0;
};

// What the inspector's lists are made from: the monitor's published state of the
// moment, borrowed. Nothing is kept between two computations.
struct InspectorSources {
    const std::vector<NetApp>& apps;
    // App id → address → server use.
    const std::map<QString, std::map<QString, ServerUse>>& history;
    const std::map<QString, ServerInfo>& serverInfo;
    // Reverse-DNS answers; an empty name means none was found.
    const std::map<QString, QString>& hostNames;
    // App id → address → bytes counted while the inspector is open.
    const std::map<QString, std::map<QString, TrafficBucket>>& serverBytes;
    QDateTime now;
    // Bytes an app moved over the last hour's minutes of the traffic history.
    std::function<std::int64_t(const QString& appID)> hourBytes;
    QLocale locale = QLocale();
    // The monitor's index of the same history and name tables, when there is one: the
    // lists then group by its numbers instead of naming every address again.
    const ServerIndex* index = nullptr;
};

namespace inspector {

inline const QString ipAddressesGroup = QStringLiteral("IP Addresses");
inline const QString thisNetworkGroup = QStringLiteral("This network");
inline const QString lookingUpGroup = QStringLiteral("Looking up…");

// The app's servers inside the activity window (all of them for `all`, in address order).
std::vector<const ServerUse*> servers(const InspectorSources& s, const QString& appID, ActivityFilter activity);
// The apps that pass the activity filter and the search, in the monitor's order.
std::vector<const NetApp*> visibleApps(const InspectorSources& s, ActivityFilter activity, const QString& search);
// The registrable domain of the address's name, else "IP Addresses".
QString domainKey(const InspectorSources& s, const QString& ip);
// The app's servers by domain: bigger groups first, then by name; "IP Addresses" last.
std::vector<DomainGroup> domainGroups(const InspectorSources& s, const QString& appID, ActivityFilter activity);
// The visible apps' servers by domain or by country (`grouping` app gives none).
std::vector<TopGroup> topGroups(const InspectorSources& s, const std::vector<const NetApp*>& visible,
                                ActivityFilter activity, InspectorGrouping grouping);
// Bytes the app moved with these servers while the inspector was open.
TrafficBucket traffic(const InspectorSources& s, const QString& appID, const std::vector<const ServerUse*>& servers);
// The addresses of these servers, ascending and distinct.
QStringList sortedAddresses(const std::vector<const ServerUse*>& servers);
// Every listed server of the visible apps, ascending and distinct.
QStringList visibleServerAddresses(const InspectorSources& s, const std::vector<const NetApp*>& visible,
                                   ActivityFilter activity);

} // namespace inspector

} // namespace tavimo
