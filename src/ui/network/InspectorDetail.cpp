/*
 * Turns what is known about an app, server or domain into the label-and-value rows, titles and
 * captions of the inspector's right-hand pane. chooseSection decides first which lower section
 * shows, and the row builder for that section then works only on what the caller passes in. The
 * functions share no changing state and can be called in any order. Missing facts either become a
 * dash or leave their row out, depending on the row.
 */
#include "ui/network/InspectorDetail.h"

#include "network/NetworkMonitor.h"
#include "network/ProcessDetails.h"
#include "network/ServerInfo.h"
#include "network/ServerUse.h"
#include "platform/ByteCountFormatter.h"
#include "platform/RegionName.h"
#include "ui/network/NetworkTabText.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace tavimo::inspector_detail {

namespace {

// Stands for a value that is not known, in rows that are kept even without one, so those rows stay
// in place.
const QString dash = QStringLiteral("–");

// Distinct texts in plain code-unit order, joined.
QString joinedDistinct(const std::set<QString>& texts, const QString& separator) {
    // The set has already sorted the texts and dropped repeats. An empty set would give an empty
    // text, so callers test for that first and leave the row out.
    QStringList list(texts.begin(), texts.end());
    return list.join(separator);
}

} // namespace

// The order of the tests is the rule: a server selected under a selected domain wins, so both
// selections may be set at once. With groups a.com and b.com, selecting b.com gives the domain
// section with index 1. A name no longer in the groups falls through to the connections. The
// server is not checked against the groups, so its section stays even after the app's use of it is
// gone.
SectionChoice chooseSection(bool hasApp, const QString& selectedServer, const QString& selectedDomain,
                            const std::vector<DomainGroup>& groups) {
    if (!hasApp) return {};
    if (!selectedServer.isEmpty()) return {Section::server};
    if (!selectedDomain.isEmpty())
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].name == selectedDomain) return {Section::domain, int(i)};
    return {Section::connections};
}

QString emptyText() { return QStringLiteral("Pick an app on the left to see where it connects."); }

ProcessBlock processBlock(const ProcessDetails* record) {
    ProcessBlock block;
    block.rows.push_back({QStringLiteral("Path"), record ? record->path : QStringLiteral("…")});
    if (record && record->identifier)
        block.rows.push_back({QStringLiteral("Code ID"), record->teamID
                                                             ? *record->teamID + u'/' + *record->identifier
                                                             : *record->identifier});
    block.rows.push_back({QStringLiteral("Signed by"), record ? record->signedBy.value_or(dash) : dash});
    block.rows.push_back({QStringLiteral("User"), record ? record->user.value_or(dash) : dash});
    // The placeholder path and any path that is not absolute leave finderPath empty, which is what
    // takes the Finder command away.
    if (record && record->path.startsWith(u'/')) block.finderPath = record->path;
    return block;
}

// The set holds numbers, so 80 comes before 443; sorted as texts, "443" would come first. No ports
// give an empty text.
QString portsText(const std::set<std::int64_t>& ports) {
    QStringList parts;
    for (std::int64_t port : ports) parts << QString::number(port);
    return parts.join(QStringLiteral(", "));
}

QString timeOfDayText(const QTime& time, const QLocale& locale) {
    // The locale's long time style has the seconds; its time zone is left out, as the
    // time is the viewer's own.
    static const QRegularExpression zone(QStringLiteral("\\s*(?<![A-Za-z'])t+(?![A-Za-z'])\\s*"));
    // A format such as "h:mm:ss AP t" loses its zone mark and becomes "h:mm:ss AP". The pattern
    // skips a t that touches a letter or a quote, so words written out in a format survive. The
    // match becomes a space, not nothing, to keep its neighbours apart, and trimming removes that
    // space at either end.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}

// Builds the rows from top to bottom in the order they show. Both info and use may be null, and
// each optional row is added only when its fact exists; Name and Address are always there.
std::vector<Row> serverRows(const ServerFacts& f) {
    std::vector<Row> rows;
    rows.push_back({QStringLiteral("Name"), f.name.value_or(dash)});
    rows.push_back({QStringLiteral("Address"), f.ip});
    if (f.info)
        if (const std::optional<QString> op = f.info->operatorText()) rows.push_back({QStringLiteral("Run by"), *op});
    if (f.info)
        if (const std::optional<QString> place = f.info->locationText(f.locale))
            rows.push_back({QStringLiteral("Location"), *place});
    if (f.use) {
        rows.push_back({QStringLiteral("Protocol"), f.use->proto});
        rows.push_back({QStringLiteral("Ports"), portsText(f.use->ports)});
        // The stored moments are turned into local time before the date is dropped; the other way
        // round, the hour could belong to another zone.
        rows.push_back({QStringLiteral("First seen"), timeOfDayText(f.use->firstSeen.toLocalTime().time(), f.locale)});
        rows.push_back({QStringLiteral("Last seen"), timeOfDayText(f.use->lastSeen.toLocalTime().time(), f.locale)});
    }
    // The two rows come and go together: 0 bytes received and 10 sent still shows both, while no
    // traffic at all shows neither.
    if (f.bytes.down + f.bytes.up >= 1) {
        rows.push_back({QStringLiteral("Received"), byteCountText(f.bytes.down)});
        rows.push_back({QStringLiteral("Sent"), byteCountText(f.bytes.up)});
    }
    return rows;
}

QString blockLabel(bool blocked) {
    return blocked ? QStringLiteral("Unblock this server") : QStringLiteral("Block this server");
}

// Unblocking without a password needs no explanation, so that case returns an empty text.
QString blockHelp(bool blocked, bool asksPassword) {
    if (blocked) return asksPassword ? QStringLiteral("Asks for your password") : QString();
    return asksPassword ? QStringLiteral("Stops this Mac from talking to this address, for every app. Asks for your "
                                         "password; lasts until the Mac restarts.")
                        : QStringLiteral("Stops this Mac from talking to this address, for every app. Lasts until the "
                                         "Mac restarts.");
}

// Without a name there is no domain to block, and the empty result removes the button. The stored
// domain is the registrable one, not the full host name, so the label, the help and the rule made
// from it all speak of the same domain.
std::optional<DomainBlock> domainBlock(const std::optional<QString>& name, bool asksPassword) {
    if (!name) return std::nullopt;
    const QString domain = NetworkMonitor::registrableDomain(*name);
    return DomainBlock{domain, QStringLiteral("Block all of ") + domain,
                       QStringLiteral("Blocks ") + domain + QStringLiteral(" and its subdomains for every app. ") +
                           (asksPassword ? QStringLiteral("Asks for your password; stays after a restart.")
                                         : QStringLiteral("Stays after a restart."))};
}

// Counts every server of the group, but gathers operators and places only from those with an entry
// in serverInfo. Three servers, two run by the same operator and one without an entry, give "3"
// and a single operator name.
std::vector<Row> domainRows(const DomainGroup& group, const std::map<QString, ServerInfo>& serverInfo,
                            const QLocale& locale) {
    std::set<QString> operators;
    std::set<QString> places;
    for (const ServerUse* server : group.servers) {
        const auto found = serverInfo.find(server->ip);
        if (found == serverInfo.end()) continue;
        if (const std::optional<QString> op = found->second.operatorText()) operators.insert(*op);
        if (const std::optional<QString> place = found->second.locationText(locale)) places.insert(*place);
    }
    std::vector<Row> rows{{QStringLiteral("Servers"), QString::number(group.servers.size())}};
    if (!operators.empty()) rows.push_back({QStringLiteral("Run by"), joinedDistinct(operators, QStringLiteral(", "))});
    if (!places.empty()) rows.push_back({QStringLiteral("Locations"), joinedDistinct(places, QStringLiteral("\n"))});
    return rows;
}

QString domainTitle(const QString& name) { return QStringLiteral("Domain: ") + name; }

QString domainNote() { return QStringLiteral("Click a server under the domain for its details."); }

// The group of bare addresses is a group in the list but not a domain: two named groups and that
// one count as 2.
int domainCount(const std::vector<DomainGroup>& groups) {
    return int(std::count_if(groups.begin(), groups.end(),
                             [](const DomainGroup& g) { return g.name != inspector::ipAddressesGroup; }));
}

// The domain count is passed in because it comes from the groups, which the flat server list does
// not carry. Countries are made distinct by their shown name in the given locale; a server without
// a country code still counts under Servers.
std::vector<Row> connectionsRows(const std::vector<const ServerUse*>& servers, int domainCount,
                                 const std::map<QString, ServerInfo>& serverInfo, const QLocale& locale) {
    std::set<QString> countries;
    for (const ServerUse* server : servers) {
        const auto found = serverInfo.find(server->ip);
        if (found != serverInfo.end() && found->second.countryCode)
            countries.insert(regionName(*found->second.countryCode, locale));
    }
    std::vector<Row> rows{{QStringLiteral("Servers"), QString::number(servers.size())},
                          {QStringLiteral("Domains"), QString::number(domainCount)}};
    if (!countries.empty())
        rows.push_back({QStringLiteral("Countries"), joinedDistinct(countries, QStringLiteral(", "))});
    return rows;
}

// The password hint needs both conditions: an id that stands for a process and a non-empty list of
// hidden processes. If either fails, the hint about the map is used.
QString connectionsNote(const QString& appID, const QString& hiddenProcesses) {
    return network_tab::isProcessID(appID) && !hiddenProcesses.isEmpty()
               ? QStringLiteral("Server addresses of ") + hiddenProcesses + QStringLiteral(" need an admin password to see.")
               : QStringLiteral("Click a domain on the left to see its servers on the map.");
}

} // namespace tavimo::inspector_detail
