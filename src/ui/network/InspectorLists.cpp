#include "ui/network/InspectorLists.h"

#include "network/NetworkMonitor.h"
#include "platform/RegionName.h"

#include <QHash>
#include <algorithm>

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

// The oldest stamp a server may carry and still count as active. Worked out once per
// computation: every local date-time sum reads the time-zone rules again.
struct ActivityWindow {
    bool all;
    QDateTime oldest;
    ActivityWindow(const InspectorSources& s, ActivityFilter activity)
        : all(activity == ActivityFilter::all),
          oldest(all ? QDateTime() : s.now.addMSecs(-windowSeconds(activity) * 1000)) {}
};

// Hands each of the app's servers inside the activity window, in address order, to
// `take` until it returns false.
template <typename Take>
void eachServer(const InspectorSources& s, const QString& appID, const ActivityWindow& window, Take take) {
    const auto entry = s.history.find(appID);
    if (entry == s.history.end()) return;
    // Compared as date-times: turning each local stamp into epoch milliseconds costs a
    // time-zone conversion per server, comparing two stamps of the same zone does not.
    for (const auto& [ip, use] : entry->second)
        if ((window.all || !(use.lastSeen < window.oldest)) && !take(use)) return;
}

std::vector<const ServerUse*> serversIn(const InspectorSources& s, const QString& appID, const ActivityWindow& window) {
    std::vector<const ServerUse*> result;
    if (const auto entry = s.history.find(appID); entry != s.history.end()) result.reserve(entry->second.size());
    eachServer(s, appID, window, [&](const ServerUse& use) {
        result.push_back(&use);
        return true;
    });
    return result;
}

bool nameContains(const InspectorSources& s, const QString& ip, const QString& query) {
    const std::optional<QString> name = NetworkMonitor::displayName(ip, s.hostNames, s.serverInfo);
    return name && name->toLower().contains(query);
}

bool passesActivity(const InspectorSources& s, const NetApp& app, ActivityFilter activity,
                    const ActivityWindow& window) {
    if (activity == ActivityFilter::all) return true;
    if (app.downPerSec + app.upPerSec > 0 || !app.connections.empty()) return true;
    if (activity == ActivityFilter::hour && s.hourBytes && s.hourBytes(app.id) >= 1) return true;
    bool any = false;
    eachServer(s, app.id, window, [&](const ServerUse&) {
        any = true;
        return false;  // one is enough
    });
    return any;
}

bool matchesQuery(const InspectorSources& s, const NetApp& app, const ActivityWindow& window, const QString& query) {
    if (app.name.toLower().contains(query)) return true;
    for (const ServerUse* server : serversIn(s, app.id, window))
        if (server->ip.contains(query) || nameContains(s, server->ip, query)) return true;
    return false;
}

} // namespace

std::vector<const ServerUse*> servers(const InspectorSources& s, const QString& appID, ActivityFilter activity) {
    return serversIn(s, appID, ActivityWindow(s, activity));
}

std::vector<const NetApp*> visibleApps(const InspectorSources& s, ActivityFilter activity, const QString& search) {
    const QString query = search.trimmed().toLower();
    std::vector<const NetApp*> result;
    result.reserve(s.apps.size());
    const ActivityWindow window(s, activity);
    for (const NetApp& app : s.apps) {
        if (!passesActivity(s, app, activity, window)) continue;
        if (!query.isEmpty() && !matchesQuery(s, app, window, query)) continue;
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
    // Apps stand as the position of the first visible app with their id, so a group
    // collects small numbers instead of id texts.
    std::vector<int> firstOf(visible.size());
    {
        QHash<QString, int> firstByID;
        firstByID.reserve(qsizetype(visible.size()));
        for (std::size_t i = 0; i < visible.size(); ++i) {
            auto first = firstByID.constFind(visible[i]->id);
            if (first == firstByID.constEnd()) first = firstByID.insert(visible[i]->id, int(i));
            firstOf[i] = *first;
        }
    }
    struct Members {
        QString name;
        int addresses = 0;
        std::vector<int> appIndexes;
    };
    std::vector<Members> members;
    QHash<QString, int> groupOfKey;
    // An address belongs to one group, so counting it when it is first met counts the
    // group's distinct addresses; it is also named only then.
    QHash<QString, int> groupOfAddress;
    {
        std::size_t listed = 0;
        for (const NetApp* app : visible)
            if (const auto entry = s.history.find(app->id); entry != s.history.end()) listed += entry->second.size();
        groupOfAddress.reserve(qsizetype(listed));
    }
    // Few countries, many addresses: each code is named once.
    QHash<QString, QString> countryNames;
    const auto countryOf = [&](const QString& ip) -> QString {
        if (NetworkMonitor::isPrivateAddress(ip)) return thisNetworkGroup;
        const auto info = s.serverInfo.find(ip);
        if (info == s.serverInfo.end() || !info->second.countryCode || info->second.countryCode->isEmpty())
            return lookingUpGroup;
        const QString& code = *info->second.countryCode;
        auto known = countryNames.constFind(code);
        if (known == countryNames.constEnd()) known = countryNames.insert(code, regionName(code, s.locale));
        return *known;
    };
    const ActivityWindow window(s, activity);
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const int appIndex = firstOf[i];
        eachServer(s, visible[i]->id, window, [&](const ServerUse& server) {
            auto group = groupOfAddress.constFind(server.ip);
            if (group == groupOfAddress.constEnd()) {
                const QString key = grouping == InspectorGrouping::domain ? domainKey(s, server.ip) : countryOf(server.ip);
                auto index = groupOfKey.constFind(key);
                if (index == groupOfKey.constEnd()) {
                    index = groupOfKey.insert(key, int(members.size()));
                    members.push_back({key, 0, {}});
                }
                group = groupOfAddress.insert(server.ip, *index);
                ++members[std::size_t(*group)].addresses;
            }
            std::vector<int>& appIndexes = members[std::size_t(*group)].appIndexes;
            if (appIndexes.empty() || appIndexes.back() != appIndex) appIndexes.push_back(appIndex);
            return true;
        });
    }
    std::vector<TopGroup> groups;
    groups.reserve(members.size());
    for (Members& m : members) {
        std::sort(m.appIndexes.begin(), m.appIndexes.end());
        m.appIndexes.erase(std::unique(m.appIndexes.begin(), m.appIndexes.end()), m.appIndexes.end());
        TopGroup group{std::move(m.name), {}, m.addresses};
        group.apps.reserve(m.appIndexes.size());
        for (const int appIndex : m.appIndexes) group.apps.push_back(visible[std::size_t(appIndex)]);
        // Equal names keep a fixed order by id.
        std::sort(group.apps.begin(), group.apps.end(), [](const NetApp* a, const NetApp* b) {
            if (a->name != b->name) return a->name < b->name;
            return a->id < b->id;
        });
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
    const ActivityWindow window(s, activity);
    std::vector<const ServerUse*> all;
    for (const NetApp* app : visible) {
        const std::vector<const ServerUse*> list = serversIn(s, app->id, window);
        all.insert(all.end(), list.begin(), list.end());
    }
    return sortedAddresses(all);
}

} // namespace inspector

} // namespace tavimo
