/*
 * Flattens the inspector's left-hand tree into one list of keyed rows: either apps with the
 * domains and servers of the inspected one, or countries or other top groups with their apps.
 * refresh rebuilds the whole list from the model each time. Clicks write only to the model, and
 * its change signal leads back to refresh, so the rows hold no state of their own. The domain menu
 * goes to the handlers set in the actions, or to the shared rule book and rules window.
 */
#include "ui/network/InspectorListPresenter.h"

#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "network/TrafficHistory.h"
#include "ui/KeyedListModel.h"
#include "ui/PanelKit.h"
#include "ui/network/InspectorListText.h"
#include "ui/network/NetworkBlocking.h"
#include "ui/network/NetworkInspectorModel.h"
#include "ui/network/NetworkTabText.h"
#include "ui/network/RulesWindow.h"

#include <set>

namespace tavimo {

namespace {

// kind: "app", "domain", "server", "group" or "empty"; indent: points the row moves
// right inside a group; itemId: what a click passes (app id, domain or group name,
// address).
const QList<QByteArray> rowRoles{"kind",   "indent", "itemId",   "title",    "subtitle", "symbol",
                                 "iconSource", "selected", "expanded", "bytes", "count"};

constexpr int groupIndent = 16;

// The values stand in the same order as rowRoles, and nothing checks that they match: a role added
// or moved there must be added or moved here too.
KeyedListModel::Row row(QString key, const char* kind, int indent, const QString& itemId, const QString& title,
                        const QString& subtitle, const QString& symbol, const QString& icon, bool selected,
                        bool expanded, const QString& bytes, const QString& count) {
    return {std::move(key),
            {QString::fromLatin1(kind), indent, itemId, title, subtitle, symbol, icon, selected, expanded, bytes, count}};
}

} // namespace

// The list model is made once and only its contents are replaced later, so the object handed to
// the view stays the same.
InspectorListPresenter::InspectorListPresenter(QObject* parent)
    : InspectorFollower(parent), rows_(std::make_unique<KeyedListModel>(rowRoles)) {}

// Defined here because destroying the list model through its unique_ptr needs the complete type,
// which this file includes.
InspectorListPresenter::~InspectorListPresenter() = default;

QObject* InspectorListPresenter::rowsObject() const { return rows_.get(); }

// Without a model the rate is shown as that of zero, not as an empty text.
QString InspectorListPresenter::upText() const {
    return NetworkMonitor::rateText(model() ? model()->monitor().totalUpPerSec() : 0);
}

QString InspectorListPresenter::downText() const {
    return NetworkMonitor::rateText(model() ? model()->monitor().totalDownPerSec() : 0);
}

// The chart follows the inspected app, and the whole machine when there is none.
QString InspectorListPresenter::chartKey() const {
    const NetApp* app = model() ? model()->inspectedApp() : nullptr;
    return app ? app->id : QString::fromLatin1(TrafficHistory::wholeMachine);
}

// Keeps icons by app id and process number, since every refresh asks for the icon of each app row.
// An empty result for a process id makes the app row show the gear symbol.
QString InspectorListPresenter::iconSource(const NetApp& app) {
    if (network_tab::isProcessID(app.id)) return {};
    const auto key = std::make_pair(app.id, int(app.pid));
    const auto known = icons_.find(key);
    if (known != icons_.end()) return known->second;
    return icons_[key] = PanelKit::appIconSource(app.pid);
}

void InspectorListPresenter::refresh() {
    std::vector<KeyedListModel::Row> out;
    if (!model()) {
        // Empties the list when the model is gone, so no rows of the former model stay behind.
        rows_->update({});
        emit changed();
        return;
    }
    const NetworkInspectorModel& m = *model();
    const NetworkMonitor& net = m.monitor();
    const InspectorSources s = m.sources();
    const std::vector<const NetApp*> visible = m.visibleApps();
    const QString inspected = m.inspectedAppIDText();

    // Shared by both groupings; only the key and the indent differ. The selected flag also serves
    // as the expanded one, as the inspected app is the one that opens. An empty inspected id
    // selects nothing.
    auto appRow = [&](const NetApp& app, const QString& key, int indent) {
        const bool selected = !inspected.isEmpty() && app.id == inspected;
        const QString icon = iconSource(app);
        out.push_back(row(key, "app", indent, app.id, app.name, {}, icon.isEmpty() ? QStringLiteral("gearshape.2") : QString(),
                          icon, selected, selected, {}, inspector_list::appRateText(app.downPerSec)));
    };

    if (m.grouping() == InspectorGrouping::app) {
        // Copied into a set once, as each server row below looks its address up.
        const std::set<QString> blocked(net.blocked().begin(), net.blocked().end());
        const NetApp* inspectedApp = m.inspectedApp();
        // Stays null when no bytes are recorded for the inspected app; its domain and server rows
        // then leave the bytes text empty.
        const std::map<QString, TrafficBucket>* counted = nullptr;
        if (inspectedApp) {
            const auto found = s.serverBytes.find(inspectedApp->id);
            if (found != s.serverBytes.end()) counted = &found->second;
        }
        for (const NetApp* app : visible) {
            // Each key contains its parent's key, so it names the row's place in the tree. An
            // address listed under two domains gets two different keys, where the address alone
            // would clash.
            const QString appKey = QStringLiteral("app\n") + app->id;
            appRow(*app, appKey, 0);
            // Other apps end here, so domains and servers are listed for the inspected app only.
            if (app->id != inspected) continue;
            for (const DomainGroup& group : m.domainGroups(app->id)) {
                const QString domainKey = appKey + QStringLiteral("\ndomain\n") + group.name;
                const bool open = m.isDomainExpanded(group.name);
                QString bytes;
                if (counted) bytes = inspector_list::domainBytesText(m.traffic(app->id, group.servers)).value_or(QString());
                // The domain is highlighted only while no server is selected, the same precedence
                // chooseSection uses for the right-hand pane. The last value counts its servers,
                // whether the domain is open or not.
                out.push_back(row(domainKey, "domain", 0, group.name, group.name, {},
                                  inspector_list::domainSymbol(group.name), {},
                                  m.selectedDomain() == group.name && m.selectedServer().isEmpty(), open, bytes,
                                  QString::number(group.servers.size())));
                if (!open) continue;
                for (const ServerUse* server : group.servers) {
                    QString location;
                    if (const auto info = s.serverInfo.find(server->ip); info != s.serverInfo.end())
                        location = info->second.locationText(s.locale).value_or(QString());
                    QString bytes;
                    if (counted)
                        if (const auto b = counted->find(server->ip); b != counted->end())
                            bytes = inspector_list::serverBytesText(b->second).value_or(QString());
                    // The title falls back to the address when the server has no name, while the
                    // item id is always the address, which is what a click must pass on. A blocked
                    // server differs by its symbol.
                    out.push_back(row(domainKey + QStringLiteral("\nserver\n") + server->ip, "server", 0, server->ip,
                                      net.displayName(server->ip).value_or(server->ip), location,
                                      blocked.count(server->ip) ? QStringLiteral("nosign") : QStringLiteral("circle.fill"),
                                      {}, m.selectedServer() == server->ip, false, bytes, {}));
                }
            }
        }
    } else {
        // The remaining groupings share one layout and differ only in the symbol and in what
        // topGroups returns.
        const QString symbol = m.grouping() == InspectorGrouping::country ? QStringLiteral("flag") : QStringLiteral("globe");
        for (const TopGroup& group : m.topGroups()) {
            const QString groupKey = QStringLiteral("group\n") + group.name;
            const bool open = m.isTopExpanded(group.name);
            out.push_back(row(groupKey, "group", 0, group.name, group.name, {}, symbol, {}, false, open, {},
                              inspector_list::countsText(int(group.apps.size()), group.serverCount)));
            if (!open) continue;
            // The group's key comes first because one app can appear under several groups, for
            // instance when its servers lie in two countries. These app rows get no domains below
            // them, even when selected.
            for (const NetApp* app : group.apps) appRow(*app, groupKey + QStringLiteral("\napp\n") + app->id, groupIndent);
        }
    }
    // The text depends on whether the monitor knows any apps at all, which tells a list with
    // nothing in it from one where the apps are just not visible.
    if (visible.empty())
        out.push_back(row(QStringLiteral("empty"), "empty", 0, {}, inspector_list::emptyText(!net.apps().empty()), {}, {},
                          {}, false, false, {}, {}));
    rows_->update(std::move(out));
    emit changed();
}

// A click sets several fields of the model (and the monitor and traces follow): the
// panes are made again once, after all of them.
void InspectorListPresenter::clickApp(const QString& appID) {
    if (!model()) return;
    NetworkInspectorModel& m = *model();
    // Must come before the setters and live until the method ends, or the panes would be remade
    // between them with a half-changed selection.
    const NetworkInspectorModel::Batch batch(m);
    m.setInspectedAppIDText(appID);
    // The domain, the server and the open domains belong to the app inspected before, so all are
    // cleared. Clicking the app already inspected resets them in the same way.
    m.setSelectedDomain({});
    m.setSelectedServer({});
    for (const QString& name : m.expandedDomains()) m.setDomainExpanded(name, false);
}

// Each click flips the domain open or closed but selects it either way, so closing a domain keeps
// its details showing. The server is cleared because a selected server would hide the domain's
// section.
void InspectorListPresenter::clickDomain(const QString& name) {
    if (!model()) return;
    NetworkInspectorModel& m = *model();
    const NetworkInspectorModel::Batch batch(m);
    m.setDomainExpanded(name, !m.isDomainExpanded(name));
    m.setSelectedDomain(name);
    m.setSelectedServer({});
}

// Leaves the selected domain alone: the server takes precedence over it both in the row highlight
// and in the right-hand pane.
void InspectorListPresenter::clickServer(const QString& address) {
    if (!model()) return;
    const NetworkInspectorModel::Batch batch(*model());
    model()->setSelectedServer(address);
}

// Changes one field and so needs no batch. The inspected app and its selections are not touched.
void InspectorListPresenter::clickGroup(const QString& name) {
    if (model()) model()->setTopExpanded(name, !model()->isTopExpanded(name));
}

QStringList InspectorListPresenter::domainMenu(const QString& name) const { return inspector_list::domainMenu(name); }

// The index refers to the list domainMenu gives for the same name, and one outside it, such as -1,
// does nothing. The rules item is recognised by its title, not its position; any other item blocks
// the domain, so a new menu entry needs its own test before that.
void InspectorListPresenter::domainMenuChosen(const QString& name, int index) {
    const QStringList items = domainMenu(name);
    if (index < 0 || index >= items.size()) return;
    if (items[index] == inspector_list::showRulesTitle) {
        showRules();
        return;
    }
    if (actions_.blockDomain) actions_.blockDomain(name);
    else network_blocking::blockDomain(RuleBook::shared(), name);
}

void InspectorListPresenter::showRules() {
    if (actions_.showRules) actions_.showRules();
    else RulesWindow::shared().show();
}

} // namespace tavimo
