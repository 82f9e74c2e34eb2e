#include "ui/network/InspectorLists.h"

#include "network/NetworkMonitor.h"
#include "network/ServerIndex.h"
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
    // The same instant for the index's stamps.
    std::int64_t oldestMSecs;
    ActivityWindow(const InspectorSources& s, ActivityFilter activity)
        : all(activity == ActivityFilter::all),
          oldest(all ? QDateTime() : s.now.addMSecs(-windowSeconds(activity) * 1000)),
          oldestMSecs(all ? 0 : oldest.toMSecsSinceEpoch()) {}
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
    if (s.index) {
        const std::vector<ServerIndex::Use>* uses = s.index->usesOf(app.id);
        return uses && std::any_of(uses->begin(), uses->end(), [&](const ServerIndex::Use& use) {
                   return use.lastSeen >= window.oldestMSecs;
               });
    }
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

// Finds keys of an address-ordered map that are asked for in ascending order, as an
// app's servers are walked: the search carries on a few steps from the last answer
// before it starts again from the root.
template <typename Map>
class Cursor {
public:
    explicit Cursor(const Map& map) : map_(map), at_(map.end()) {}
    const typename Map::mapped_type* find(const QString& key) {
        int order = at_ == map_.end() ? 1 : at_->first.compare(key);
        for (int step = 0; order < 0 && step < 4; ++step)
            order = ++at_ == map_.end() ? 1 : at_->first.compare(key);
        if (order < 0 || (order > 0 && !wasBelow(key))) {
            at_ = map_.lower_bound(key);
            order = at_ == map_.end() ? 1 : at_->first.compare(key);
        }
        return order == 0 ? &at_->second : nullptr;
    }

private:
    // Whether the entry before the cursor lies below the key, i.e. the cursor is the
    // key's lower bound (false when the keys started again lower, with the next app).
    bool wasBelow(const QString& key) const {
        return at_ == map_.begin() || std::prev(at_)->first.compare(key) < 0;
    }
    const Map& map_;
    typename Map::const_iterator at_;
};

// The last two labels of a host name that has a label before them, each dot single
// and none at the end; else empty. Unless the two labels are a two-level suffix
// (co.uk), the name's registrable domain is these two labels in lower case.
QStringView lastTwoLabels(QStringView name) {
    const qsizetype last = name.lastIndexOf(u'.');
    if (last <= 0 || last + 1 == name.size()) return {};
    const qsizetype second = name.lastIndexOf(u'.', last - 1);
    if (second <= 0 || second + 1 == last || name[second - 1] == u'.') return {};
    return name.sliced(second + 1);
}

// The groups of one computation, numbered as they are first met; one name is one group.
class GroupNumbers {
public:
    std::vector<QString> names;

protected:
    int indexOf(const QString& name) {
        auto known = byName_.constFind(name);
        if (known == byName_.constEnd()) {
            known = byName_.insert(name, int(names.size()));
            names.push_back(name);
        }
        return *known;
    }
    int fixed(int& index, const QString& name) {
        if (index < 0) index = indexOf(name);
        return index;
    }

private:
    QHash<QString, int> byName_;
};

// Gives the group (domain or country) of each address from the name tables. The views
// it keeps point into the sources, which outlive it.
class AddressGrouper : public GroupNumbers {
public:
    AddressGrouper(const InspectorSources& s, InspectorGrouping grouping)
        : s_(s), grouping_(grouping), names_(s.hostNames), infos_(s.serverInfo) {}

    int groupOf(const QString& ip) {
        return grouping_ == InspectorGrouping::country ? countryOf(ip) : domainOf(ip);
    }

private:
    // As NetworkMonitor::displayName, without copying the name.
    const QString* hostName(const QString& ip) {
        if (const QString* name = names_.find(ip)) return name->isEmpty() ? nullptr : name;
        const ServerInfo* info = infos_.find(ip);
        return info && info->hostname && !info->hostname->isEmpty() ? &*info->hostname : nullptr;
    }
    int domainOf(const QString& ip) {
        const QString* name = hostName(ip);
        if (!name) return fixed(ipAddresses_, ipAddressesGroup);
        // Many names share their last two labels: their domain is worked out once.
        const QStringView lastTwo = lastTwoLabels(*name);
        if (lastTwo.isEmpty()) return indexOf(NetworkMonitor::registrableDomain(*name));
        int& slot = byLastTwo_[lastTwo];  // 0: not met yet, -1: a two-level suffix, else index + 1
        if (slot > 0) return slot - 1;
        const QString domain = NetworkMonitor::registrableDomain(*name);
        if (slot == 0) slot = domain.size() == lastTwo.size() ? indexOf(domain) + 1 : -1;
        return indexOf(domain);
    }
    int countryOf(const QString& ip) {
        if (NetworkMonitor::isPrivateAddress(ip)) return fixed(thisNetwork_, thisNetworkGroup);
        const ServerInfo* info = infos_.find(ip);
        if (!info || !info->countryCode || info->countryCode->isEmpty()) return fixed(lookingUp_, lookingUpGroup);
        // Few countries, many addresses: each code is named once.
        int& slot = byCode_[QStringView(*info->countryCode)];
        if (slot == 0) slot = indexOf(regionName(*info->countryCode, s_.locale)) + 1;
        return slot - 1;
    }

    const InspectorSources& s_;
    InspectorGrouping grouping_;
    Cursor<std::map<QString, QString>> names_;
    Cursor<std::map<QString, ServerInfo>> infos_;
    QHash<QStringView, int> byLastTwo_;
    QHash<QStringView, int> byCode_;
    int ipAddresses_ = -1;
    int thisNetwork_ = -1;
    int lookingUp_ = -1;
};

// The same groups read from the monitor's index, by address number: each domain or
// country code of the index is named once per computation.
class IndexedGrouper : public GroupNumbers {
public:
    IndexedGrouper(const InspectorSources& s, InspectorGrouping grouping)
        : index_(*s.index), locale_(s.locale), country_(grouping == InspectorGrouping::country),
          byKey_(std::size_t(country_ ? index_.countryCount() : index_.domainCount()), 0) {}

    int groupOf(int address) {
        const int key = country_ ? index_.countryOf(address) : index_.domainOf(address);
        if (key == ServerIndex::thisNetwork) return fixed(thisNetwork_, thisNetworkGroup);
        if (key < 0) return fixed(unnamed_, country_ ? lookingUpGroup : ipAddressesGroup);
        int& slot = byKey_[std::size_t(key)];  // index + 1, 0: not met yet
        if (slot == 0)
            slot = indexOf(country_ ? regionName(index_.countryCode(key), locale_) : index_.domain(key)) + 1;
        return slot - 1;
    }

private:
    const ServerIndex& index_;
    const QLocale& locale_;
    bool country_;
    std::vector<int> byKey_;
    int thisNetwork_ = -1;
    int unnamed_ = -1;
};

// The servers of each group of a list grouped by domain or country, and its apps as
// positions in the visible list.
struct Members {
    int addresses = 0;
    std::vector<int> appIndexes;
};

// Adds one listed server of the app at `appIndex`. `slot` is the address's group + 1 in
// this computation, 0 while not met: an address belongs to one group, so counting it
// when it is first met counts the group's distinct addresses; it is also named only then.
template <typename GroupOf>
void addMember(std::vector<Members>& members, int& slot, int appIndex, GroupOf groupOf) {
    if (slot == 0) {
        slot = groupOf() + 1;
        if (std::size_t(slot) > members.size()) members.resize(std::size_t(slot));
        ++members[std::size_t(slot - 1)].addresses;
    }
    std::vector<int>& appIndexes = members[std::size_t(slot - 1)].appIndexes;
    if (appIndexes.empty() || appIndexes.back() != appIndex) appIndexes.push_back(appIndex);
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
    std::vector<std::vector<const ServerUse*>> byGroup;
    // In address order, so each group's servers are too.
    const auto add = [&](const ServerUse& server, int group) {
        if (std::size_t(group) >= byGroup.size()) byGroup.resize(std::size_t(group) + 1);
        byGroup[std::size_t(group)].push_back(&server);
    };
    std::vector<QString> names;
    const ActivityWindow window(s, activity);
    const auto entry = s.history.find(appID);
    const std::vector<ServerIndex::Use>* uses =
        s.index && entry != s.history.end() ? s.index->usesOf(appID) : nullptr;
    if (uses && uses->size() == entry->second.size()) {
        // The index lists the app's servers in the history's order.
        IndexedGrouper grouper(s, InspectorGrouping::domain);
        auto use = uses->begin();
        for (const auto& [ip, server] : entry->second) {
            const int address = (use++)->address;
            Q_ASSERT(s.index->address(address) == ip);
            if (window.all || !(server.lastSeen < window.oldest)) add(server, grouper.groupOf(address));
        }
        names = std::move(grouper.names);
    } else {
        AddressGrouper grouper(s, InspectorGrouping::domain);
        for (const ServerUse* server : serversIn(s, appID, window)) add(*server, grouper.groupOf(server->ip));
        names = std::move(grouper.names);
    }
    std::vector<DomainGroup> groups;
    groups.reserve(byGroup.size());
    for (std::size_t i = 0; i < byGroup.size(); ++i) groups.push_back({std::move(names[i]), std::move(byGroup[i])});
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
    // A group lists its apps by name (equal names by id): the apps are put in that order
    // once, and each group sorts their ranks instead of comparing names again.
    std::vector<int> rank(visible.size());
    {
        std::vector<int> order;
        for (std::size_t i = 0; i < visible.size(); ++i)
            if (firstOf[i] == int(i)) order.push_back(int(i));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const NetApp& first = *visible[std::size_t(a)];
            const NetApp& second = *visible[std::size_t(b)];
            if (first.name != second.name) return first.name < second.name;
            return first.id < second.id;
        });
        for (std::size_t k = 0; k < order.size(); ++k) rank[std::size_t(order[k])] = int(k);
    }
    std::vector<Members> members;
    std::vector<QString> names;
    const ActivityWindow window(s, activity);
    if (s.index) {
        // The apps' flat lists of address numbers: no text is hashed or named again.
        IndexedGrouper grouper(s, grouping);
        std::vector<int> groupOfAddress(std::size_t(s.index->addressCount()), 0);  // index + 1
        for (std::size_t i = 0; i < visible.size(); ++i) {
            const std::vector<ServerIndex::Use>* uses = s.index->usesOf(visible[i]->id);
            if (!uses) continue;
            for (const ServerIndex::Use& use : *uses)
                if (window.all || use.lastSeen >= window.oldestMSecs)
                    addMember(members, groupOfAddress[std::size_t(use.address)], firstOf[i],
                              [&] { return grouper.groupOf(use.address); });
        }
        names = std::move(grouper.names);
    } else {
        AddressGrouper grouper(s, grouping);
        // Keyed by the history's own address texts.
        QHash<QStringView, int> groupOfAddress;  // index + 1
        std::size_t listed = 0;
        for (const NetApp* app : visible)
            if (const auto entry = s.history.find(app->id); entry != s.history.end()) listed += entry->second.size();
        groupOfAddress.reserve(qsizetype(listed));
        for (std::size_t i = 0; i < visible.size(); ++i)
            eachServer(s, visible[i]->id, window, [&](const ServerUse& server) {
                addMember(members, groupOfAddress[QStringView(server.ip)], firstOf[i],
                          [&] { return grouper.groupOf(server.ip); });
                return true;
            });
        names = std::move(grouper.names);
    }
    std::vector<TopGroup> groups;
    groups.reserve(members.size());
    for (std::size_t g = 0; g < members.size(); ++g) {
        Members& m = members[g];
        std::sort(m.appIndexes.begin(), m.appIndexes.end(),
                  [&](int a, int b) { return rank[std::size_t(a)] < rank[std::size_t(b)]; });
        m.appIndexes.erase(std::unique(m.appIndexes.begin(), m.appIndexes.end()), m.appIndexes.end());
        TopGroup group{std::move(names[g]), {}, m.addresses};
        group.apps.reserve(m.appIndexes.size());
        for (const int appIndex : m.appIndexes) group.apps.push_back(visible[std::size_t(appIndex)]);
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
