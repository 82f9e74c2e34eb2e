#pragma once

#include "network/TrafficBucket.h"
#include "ui/network/InspectorLists.h"
#include "ui/network/NetworkBlocking.h"

#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavimo {

struct ProcessDetails;
struct ServerInfo;
struct ServerUse;

// The texts and rules of the inspector's right-hand pane: which lower section shows,
// the rows of each block, and the block commands of the Server section.
namespace inspector_detail {

// One label-and-value line of a block.
struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

enum class Section { none, server, domain, connections };

// The lower section of the pane: none without an app, a selected server before a
// selected domain, a domain only while the app still has a group of that name (the
// first such group), else the app's connections.
struct SectionChoice {
    Section section = Section::none;
    int domainIndex = -1;
    bool operator==(const SectionChoice&) const = default;
};
SectionChoice chooseSection(bool hasApp, const QString& selectedServer, const QString& selectedDomain,
                            const std::vector<DomainGroup>& groups);

// What the pane shows without an inspected app, alone.
QString emptyText();

// Path, Code ID (only with an identifier: team and identifier joined by "/"), Signed by
// and User; `record` none while nothing was asked for yet. "Show in Finder" reveals the
// path, offered only for a path that begins with "/".
struct ProcessBlock {
    std::vector<Row> rows;
    std::optional<QString> finderPath;
};
ProcessBlock processBlock(const ProcessDetails* record);

// "22, 80, 443": ascending by number.
QString portsText(const std::set<std::int64_t>& ports);
// The time of day with seconds in the locale's own style, no date, no time zone.
QString timeOfDayText(const QTime& time, const QLocale& locale = QLocale());

// What the Server section's rows are made of.
struct ServerFacts {
    QString ip;
    // The address's host name (reverse lookup, else geolocation).
    std::optional<QString> name;
    const ServerInfo* info = nullptr;
    // The app's use of the address, none when it left the app's history.
    const ServerUse* use = nullptr;
    TrafficBucket bytes;
    QLocale locale = QLocale();
};
// Name ("–" without one), Address, Run by, Location, the four usage rows with a use,
// Received and Sent when at least one byte moved.
std::vector<Row> serverRows(const ServerFacts& facts);

QString blockLabel(bool blocked);
// The block button's help; without the password where blocking asks for none (as root).
QString blockHelp(bool blocked, bool asksPassword);

// The button that blocks the registrable domain of the server's name, for every app.
struct DomainBlock {
    QString domain;
    QString label;
    QString help;
    bool operator==(const DomainBlock&) const = default;
};
std::optional<DomainBlock> domainBlock(const std::optional<QString>& name, bool asksPassword);

// Blocked: its rules go and the rules are applied; else, for an address the packet
// filter can take (nothing happens for any other text), a deny rule and an apply.
// `Book` is the rule book (a recording one in tests).
template <class Book>
void toggleServerBlock(Book& book, const QString& ip, bool blocked) {
    if (blocked) network_blocking::unblockAddress(book, ip);
    else network_blocking::blockAddress(book, ip);
}

// A deny rule for the domain and its subdomains; the rule book checks the text, and
// the apply (with its "Blocked …") runs only when the book took it.
template <class Book>
void blockDomain(Book& book, const QString& domain) {
    network_blocking::blockDomain(book, domain);
}

// Servers, Run by (distinct operators, sorted) and Locations (one a line).
std::vector<Row> domainRows(const DomainGroup& group, const std::map<QString, ServerInfo>& serverInfo,
                            const QLocale& locale = QLocale());
QString domainTitle(const QString& name);
QString domainNote();

// The groups that are domains: servers without a name (the "IP Addresses" group) are in none.
int domainCount(const std::vector<DomainGroup>& groups);
// Servers, Domains and Countries (distinct, sorted) of the app's servers.
std::vector<Row> connectionsRows(const std::vector<const ServerUse*>& servers, int domainCount,
                                 const std::map<QString, ServerInfo>& serverInfo, const QLocale& locale = QLocale());
// What a process without an app sees, else how to reach the map. `hiddenProcesses`
// names the processes whose servers only the administrator may see; empty where the
// app sees them all, and then every app is told how to reach the map.
QString connectionsNote(const QString& appID, const QString& hiddenProcesses);

} // namespace inspector_detail

} // namespace tavimo
