#pragma once

#include "network/TrafficBucket.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavimo::inspector_list {

// The texts of the inspector's list column.

// "2 apps · 3 servers", "1 app · 1 server".
QString countsText(int apps, int servers);
// The line under an empty list: nothing seen yet, or everything filtered away.
QString emptyText(bool anyAppSeen);
// A domain row's bytes with the inspected app; none below 1 byte.
std::optional<QString> domainBytesText(const TrafficBucket& bytes);
// A server row's "↓… ↑…"; none below 1 byte.
std::optional<QString> serverBytesText(const TrafficBucket& bytes);
// "↓ " and the rate.
QString appRateText(double downPerSec);
// The symbol of a domain row: the bare addresses' group has a computer.
QString domainSymbol(const QString& name);
// The items of a domain row's menu: "Block … for every app…" (not for the bare
// addresses, which have no domain to block), then "Show Rules".
QStringList domainMenu(const QString& name);
inline const QString showRulesTitle = QStringLiteral("Show Rules");

} // namespace tavimo::inspector_list
