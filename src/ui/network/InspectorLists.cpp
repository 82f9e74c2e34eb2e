#include "ui/network/InspectorLists.h"

#include "network/NetworkMonitor.h"
#include "platform/RegionName.h"

#include <QHash>
#include <algorithm>
#include <set>
#include <unordered_map>

namespace tavimo {

QString activityFilterText(ActivityFilter filter) {
    switch (filter) {
    case ActivityFilter::now: return QStringLiteral("Now");
    case ActivityFilter::hour: return QStringLiteral("1 hour");
    case ActivityFilter::all: return QStringLiteral("All");
    }
    return {};
}

QString inspectorGroupingText(InspectorGrouping grouping) {
    switch (grouping) {
    case InspectorGrouping::app: return QStringLiteral("App");
    case InspectorGrouping::domain: return QStringLiteral("Domain");
    case InspectorGrouping::country: return QStringLiteral("Country");
    }
    return {};
}

namespace inspector {

namespace {

// Seconds a server may lie back and still count as active in the window.
qint64 windowSeconds(ActivityFilter activity) { return activity == ActivityFilter::now ? 30 : 3600; }

bool nameContains(const InspectorSources& s, const QString& ip, const QString& query) {
    const std::optional<QString> name = NetworkMonitor::displayName(ip, s.hostNames, s.serverInfo);
    return name && name->toLower().contains(query);
}

bool passesActivity(const InspectorSources& s, const NetApp& app, ActivityFilter activity) {
    if (activity == ActivityFilter::all) return true;
    if (app.downPerSec + app.upPerSec > 0 || !app.connections.empty()) return true;
    if (activity == ActivityFilter::hour && s.hourBytes && s.hourBytes(app.id) >= 1) return true;
    return !servers(s, app.id, activity).empty();
}

bool matchesQuery(const InspectorSources& s, const NetApp& app, ActivityFilter activity, const QString& query) {
    if (app.name.toLower().contains(query)) return true;
    for (const ServerUse* server : servers(s, app.id, activity))
        if (server->ip.contains(query) || nameContains(s, server->ip, query)) return true;
    return false;
}

QString countryKey(const InspectorSources& s, const QString& ip) {
    if (NetworkMonitor::isPrivateAddress(ip)) return thisNetworkGroup;
    const auto info = s.serverInfo.find(ip);
    if (info == s.serverInfo.end() || !info->second.countryCode || info->second.countryCode->isEmpty())
        return lookingUpGroup;
    return regionName(*info->second.countryCode, s.locale);
}

} // namespace

std::vector<const ServerUse*> servers(const InspectorSources& s, const QString& appID, ActivityFilter activity) {
    std::vector<const ServerUse*> result;
    const auto entry = s.history.find(appID);
    if (entry == s.history.end()) return result;
    result.reserve(entry->second.size());
    const bool all = activity == ActivityFilter::all;
    const qint64 window = windowSeconds(activity) * 1000;
    const qint64 nowMs = s.now.toMSecsSinceEpoch();
    for (const auto& [ip, use] : entry->second)
        if (all || nowMs - use.lastSeen.toMSecsSinceEpoch() <= window) result.push_back(&use);
    return result;
}

std::vector<const NetApp*> visibleApps(const InspectorSources& s, ActivityFilter activity, const QString& search) {
    const QString query = search.trimmed().toLower();
    std::vector<const NetApp*> result;
    result.reserve(s.apps.size());
    for (const NetApp& app : s.apps) {
        if (!passesActivity(s, app, activity)) continue;
        if (!query.isEmpty() && !matchesQuery(s, app, activity, query)) continue;
        result.push_back(&app);
    }
    return result;
}

QString domainKey(const InspectorSources& s, const QString& ip) {
    const std::optional<QString> name = NetworkMonitor::displayName(ip, s.hostNames, s.serverInfo);
    return name ? NetworkMonitor::registrableDomain(*name) : ipAddressesGroup;
}

std::vector<DomainGroup> domainGroups(const InspectorSources& s, const QString& appID, ActivityFilter activity) {
    std::map<QString, std::vector<const ServerUse*>> byKey;
    for (const ServerUse* server : servers(s, appID, activity)) byKey[domainKey(s, server->ip)].push_back(server);
    std::vector<DomainGroup> groups;
    groups.reserve(byKey.size());
    for (auto& [name, list] : byKey) {
        std::sort(list.begin(), list.end(), [](const ServerUse* a, const ServerUse* b) { return a->ip < b->ip; });
        groups.push_back({name, std::move(list)});
    }
    std::sort(groups.begin(), groups.end(), [](const DomainGroup& a, const DomainGroup& b) {
        const bool aLast = a.name == ipAddressesGroup;
        const bool bLast = b.name == ipAddressesGroup;
        if (aLast != bLast) return bLast;
        if (a.servers.size() != b.servers.size()) return a.servers.size() > b.servers.size();
        return a.name < b.name;
    });
    return groups;
}

std::vector<TopGroup> topGroups(const InspectorSources& s, const std::vector<const NetApp*>& visible,
                                ActivityFilter activity, InspectorGrouping grouping) {
    if (grouping == InspectorGrouping::app) return {};
    struct Members {
        std::set<QString> appIDs;
        std::set<QString> addresses;
    };
    std::map<QString, Members> byKey;
    // An address met for several apps is named once per computation.
    QHash<QString, QString> keys;
    for (const NetApp* app : visible) {
        for (const ServerUse* server : servers(s, app->id, activity)) {
            auto known = keys.constFind(server->ip);
            if (known == keys.constEnd())
                known = keys.insert(server->ip, grouping == InspectorGrouping::domain ? domainKey(s, server->ip)
                                                                                      : countryKey(s, server->ip));
            Members& members = byKey[*known];
            members.appIDs.insert(app->id);
            members.addresses.insert(server->ip);
        }
    }
    std::unordered_map<QString, const NetApp*> firstByID;
    for (const NetApp* app : visible) firstByID.emplace(app->id, app);
    std::vector<TopGroup> groups;
    groups.reserve(byKey.size());
    for (const auto& [name, members] : byKey) {
        TopGroup group{name, {}, int(members.addresses.size())};
        for (const QString& id : members.appIDs)
            if (const auto app = firstByID.find(id); app != firstByID.end()) group.apps.push_back(app->second);
        std::sort(group.apps.begin(), group.apps.end(),
                  [](const NetApp* a, const NetApp* b) { return a->name < b->name; });
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(), [](const TopGroup& a, const TopGroup& b) {
        if (a.serverCount != b.serverCount) return a.serverCount > b.serverCount;
        return a.name < b.name;
    });
    return groups;
}

TrafficBucket traffic(const InspectorSources& s, const QString& appID, const std::vector<const ServerUse*>& servers) {
    TrafficBucket sum;
    const auto entry = s.serverBytes.find(appID);
    if (entry == s.serverBytes.end()) return sum;
    for (const ServerUse* server : servers) {
        if (const auto bytes = entry->second.find(server->ip); bytes != entry->second.end()) {
            sum.down += bytes->second.down;
            sum.up += bytes->second.up;
        }
    }
    return sum;
}

QStringList sortedAddresses(const std::vector<const ServerUse*>& servers) {
    QStringList addresses;
    addresses.reserve(qsizetype(servers.size()));
    for (const ServerUse* server : servers) addresses << server->ip;
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

QStringList visibleServerAddresses(const InspectorSources& s, const std::vector<const NetApp*>& visible,
                                   ActivityFilter activity) {
    std::vector<const ServerUse*> all;
    for (const NetApp* app : visible) {
        const std::vector<const ServerUse*> list = servers(s, app->id, activity);
        all.insert(all.end(), list.begin(), list.end());
    }
    return sortedAddresses(all);
}

} // namespace inspector

} // namespace tavimo
