#pragma once

#include "network/NetworkMonitor.h"
#include "network/ServerIndex.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tavimo::test {

// An index as text, app by app in the history's order: each server's address, last-seen
// milliseconds, domain ("-": none) and country code ("-": unknown, "here": this network).
inline QStringList indexText(const ServerIndex& index, const NetworkMonitor::History& history) {
    QStringList lines;
    for (const auto& entry : history) {
        const std::vector<ServerIndex::Use>* uses = index.usesOf(entry.first);
        if (!uses) continue;
        for (const ServerIndex::Use& use : *uses) {
            const int domain = index.domainOf(use.address);
            const int country = index.countryOf(use.address);
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(entry.first, index.address(use.address))
                         .arg(use.lastSeen)
                         .arg(domain < 0 ? QStringLiteral("-") : index.domain(domain),
                              country == ServerIndex::thisNetwork ? QStringLiteral("here")
                              : country < 0                       ? QStringLiteral("-")
                                                                  : index.countryCode(country));
        }
    }
    return lines;
}

// The index the monitor keeps, as text; it must read as one built afresh from its tables.
inline QStringList keptIndex(const NetworkMonitor& monitor) {
    ServerIndex fresh;
    fresh.rebuild(monitor.history(), monitor.hostNames(), monitor.serverInfo());
    const QStringList kept = indexText(monitor.serverIndex(), monitor.history());
    EXPECT_EQ(kept, indexText(fresh, monitor.history()));
    return kept;
}

} // namespace tavimo::test
