/*
 * Turns address, domain and country texts into small numbers, so that grouping servers compares
 * integers. An address first met gets its number in numberOf, which at once has name fill in its
 * domain and country. rebuild fills everything from the tables; noteUse, noteNames and renameAll
 * then carry single changes or a full renaming into it. Numbers are positions in vectors that only
 * grow between rebuilds, so a number stays good until the next rebuild and no longer.
 */
#include "network/ServerIndex.h"

#include "network/NetworkMonitor.h"

#include <algorithm>

namespace tavimo {

int ServerIndex::Numbering::of(const QString& text) {
    auto known = numbers.constFind(text);
    if (known == numbers.constEnd()) {
        known = numbers.insert(text, int(texts.size()));
        texts.push_back(text);
    }
    return *known;
}

void ServerIndex::rebuild(const History& history, const Names& names, const Infos& infos) {
    *this = ServerIndex();
    apps_.reserve(history.size());
    for (const auto& [appID, servers] : history) {
        appNumbers_.insert(appID, int(apps_.size()));
        std::vector<Use>& uses = apps_.emplace_back();
        uses.reserve(servers.size());
        // The history is in address order already.
        for (const auto& [address, use] : servers)
            uses.push_back({numberOf(address, names, infos), use.lastSeen.toMSecsSinceEpoch()});
    }
}

// Address numbers stay as they are. The domain and country numberings are not emptied, so a text
// that no address uses any more keeps its number and still counts in domainCount or countryCount.
void ServerIndex::renameAll(const Names& names, const Infos& infos) {
    for (Address& address : addresses_) name(address, names, infos);
}

void ServerIndex::noteUse(const QString& appID, const QString& address, std::int64_t lastSeen, const Names& names,
                          const Infos& infos) {
    auto app = appNumbers_.constFind(appID);
    if (app == appNumbers_.constEnd()) {
        app = appNumbers_.insert(appID, int(apps_.size()));
        apps_.emplace_back();
    }
    std::vector<Use>& uses = apps_[std::size_t(*app)];
    // Compares texts, not numbers: numbers follow the order of first meeting, while the list is in
    // address order.
    const auto at = std::lower_bound(uses.begin(), uses.end(), address, [this](const Use& use, const QString& text) {
        return addresses_[std::size_t(use.address)].text < text;
    });
    // A server already in the list only gets a new time. Otherwise it goes in at `at`, which keeps
    // the order; numberOf may grow `addresses_` but leaves `uses` alone, so `at` still holds.
    if (at != uses.end() && addresses_[std::size_t(at->address)].text == address)
        at->lastSeen = lastSeen;
    else
        uses.insert(at, {numberOf(address, names, infos), lastSeen});
}

void ServerIndex::noteNames(const QString& address, const Names& names, const Infos& infos) {
    // An address without a number is passed over; numberOf names it when it is first used.
    if (const auto number = numbers_.constFind(address); number != numbers_.constEnd())
        name(addresses_[std::size_t(*number)], names, infos);
}

const std::vector<ServerIndex::Use>* ServerIndex::usesOf(const QString& appID) const {
    const auto app = appNumbers_.constFind(appID);
    return app == appNumbers_.constEnd() ? nullptr : &apps_[std::size_t(*app)];
}

int ServerIndex::numberOf(const QString& address, const Names& names, const Infos& infos) {
    auto known = numbers_.constFind(address);
    if (known == numbers_.constEnd()) {
        // The size before the append is the position the new entry takes, so number and position
        // agree.
        known = numbers_.insert(address, int(addresses_.size()));
        name(addresses_.emplace_back(Address{address}), names, infos);
    }
    return *known;
}

void ServerIndex::name(Address& address, const Names& names, const Infos& infos) {
    const std::optional<QString> host = NetworkMonitor::displayName(address.text, names, infos);
    address.domain = host ? domains_.of(NetworkMonitor::registrableDomain(*host)) : noDomain;
    if (NetworkMonitor::isPrivateAddress(address.text)) {
        address.country = thisNetwork;
        return;
    }
    const auto info = infos.find(address.text);
    const bool known = info != infos.end() && info->second.countryCode && !info->second.countryCode->isEmpty();
    address.country = known ? countries_.of(*info->second.countryCode) : noCountry;
}

} // namespace tavimo
