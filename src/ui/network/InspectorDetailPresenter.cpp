/*
 * Keeps one snapshot of everything the inspector's right-hand pane shows and serves the view's
 * properties from it. On each change of the model, refresh builds a new snapshot, compares it with
 * the old one and signals only on a difference. The buttons act on that same snapshot and not on
 * the model, so a click does what the pane last offered. Each button goes to the handler set in
 * the actions, or to the shared default when there is none.
 */
#include "ui/network/InspectorDetailPresenter.h"

#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileReveal.h"
#include "ui/PanelKit.h"
#include "ui/network/NetworkInspectorModel.h"
#include "ui/network/NetworkTabText.h"

#include <QVariantMap>

namespace tavimo {

namespace dt = inspector_detail;

namespace {

// The two keys are the names the view reads from each row, so they must change together with it.
QVariantList rowList(const std::vector<dt::Row>& rows) {
    QVariantList list;
    list.reserve(qsizetype(rows.size()));
    for (const dt::Row& r : rows) list.append(QVariantMap{{QStringLiteral("label"), r.label}, {QStringLiteral("value"), r.value}});
    return list;
}

// Gives null for a missing key, which lets lookups chain through nested maps. The result points
// into the map and must not be used after the map is gone or the entry is removed.
template <class Map, class Key>
auto* findIn(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

InspectorDetailPresenter::InspectorDetailPresenter(QObject* parent) : InspectorFollower(parent) {}

QVariantList InspectorDetailPresenter::processRows() const { return rowList(s_.processRows); }

QVariantList InspectorDetailPresenter::sectionRows() const { return rowList(s_.sectionRows); }

// No section becomes an empty text, matching hasApp being false.
QString InspectorDetailPresenter::section() const {
    switch (s_.section) {
    case dt::Section::server: return QStringLiteral("server");
    case dt::Section::domain: return QStringLiteral("domain");
    case dt::Section::connections: return QStringLiteral("connections");
    case dt::Section::none: break;
    }
    return {};
}

// Remembers a single icon, under both app id and process number, so the same app under a new
// process number loads its icon again. Ids that stand for a process get no icon and leave the
// remembered one untouched.
QString InspectorDetailPresenter::iconFor(const QString& appID, std::int32_t pid) {
    if (network_tab::isProcessID(appID)) return {};
    std::pair<QString, std::int32_t> key{appID, pid};
    if (key != iconKey_) {
        iconKey_ = std::move(key);
        iconSource_ = PanelKit::appIconSource(pid);
    }
    return iconSource_;
}

void InspectorDetailPresenter::refresh() {
    // Starts from the defaults: without a model or an inspected app nothing is filled in, and the
    // comparison at the end then clears the pane.
    Shown next;
    const NetApp* app = model() ? model()->inspectedApp() : nullptr;
    if (app) {
        const NetworkInspectorModel& m = *model();
        const NetworkMonitor& net = m.monitor();
        const InspectorSources sources = m.sources();
        next.appName = app->name;
        next.iconSource = iconFor(app->id, app->pid);
        next.sentText = byteCountText(app->totalUp);
        next.receivedText = byteCountText(app->totalDown);
        dt::ProcessBlock process = dt::processBlock(findIn(net.processDetails(), app->id));
        next.processRows = std::move(process.rows);
        next.finderPath = std::move(process.finderPath);

        // The chosen domain index counts into this very list, so the list must stay unchanged
        // until the section is built.
        const std::vector<DomainGroup> groups = m.domainGroups(app->id);
        const dt::SectionChoice choice = dt::chooseSection(true, m.selectedServer(), m.selectedDomain(), groups);
        next.section = choice.section;
        switch (choice.section) {
        case dt::Section::server: {
            const QString& ip = m.selectedServer();
            // History and byte counts are keyed by app first and address second; either level may
            // be missing. A missing use drops the usage rows, and missing bytes stay at zero,
            // which drops Received and Sent.
            const auto* uses = findIn(sources.history, app->id);
            const auto* bytes = findIn(sources.serverBytes, app->id);
            dt::ServerFacts facts{ip,
                                  net.displayName(ip),
                                  findIn(sources.serverInfo, ip),
                                  uses ? findIn(*uses, ip) : nullptr,
                                  {},
                                  sources.locale};
            if (bytes)
                if (const TrafficBucket* b = findIn(*bytes, ip)) facts.bytes = *b;
            next.sectionTitle = QStringLiteral("Server");
            next.sectionRows = dt::serverRows(facts);
            next.serverAddress = ip;
            next.serverIsPublic = !NetworkMonitor::isPrivateAddress(ip);
            next.blocked = net.blocked().contains(ip);
            next.asksPassword = net.blocksAskForPassword();
            next.domainBlock = dt::domainBlock(facts.name, next.asksPassword);
            break;
        }
        case dt::Section::domain: {
            // The index needs no check here, as chooseSection returns the domain section only with
            // the position of a group it found in this list.
            const DomainGroup& group = groups[std::size_t(choice.domainIndex)];
            next.sectionTitle = dt::domainTitle(group.name);
            next.sectionRows = dt::domainRows(group, sources.serverInfo, sources.locale);
            next.sectionNote = dt::domainNote();
            break;
        }
        case dt::Section::connections:
            next.sectionTitle = QStringLiteral("Connections");
            next.sectionRows =
                dt::connectionsRows(m.servers(app->id), dt::domainCount(groups), sources.serverInfo, sources.locale);
            next.sectionNote = dt::connectionsNote(app->id, net.hiddenProcesses());
            break;
        case dt::Section::none: break;
        }
    }
    // The snapshot holds formatted texts, so a byte count that grows without changing its text
    // causes no redraw.
    if (next == s_) return;
    // The new snapshot must be in place before the signal, because the view reads the properties
    // back from it.
    s_ = std::move(next);
    emit changed();
}

void InspectorDetailPresenter::showInFinder() {
    if (!s_.finderPath) return;
    opened_.reveal(actions_.reveal ? *actions_.reveal : FileReveal::system(), {*s_.finderPath});
}

// The address is filled in only for the server section, hence the test. The blocked flag is the
// one shown, so the click matches the button's label even if the rules have changed since.
void InspectorDetailPresenter::toggleServerBlock() {
    if (s_.section != dt::Section::server) return;
    if (actions_.toggleServerBlock) actions_.toggleServerBlock(s_.serverAddress, s_.blocked);
    else dt::toggleServerBlock(RuleBook::shared(), s_.serverAddress, s_.blocked);
}

// Needs the domain block as well, since a server without a name has none.
void InspectorDetailPresenter::blockDomain() {
    if (s_.section != dt::Section::server || !s_.domainBlock) return;
    if (actions_.blockDomain) actions_.blockDomain(s_.domainBlock->domain);
    else dt::blockDomain(RuleBook::shared(), s_.domainBlock->domain);
}

} // namespace tavimo
