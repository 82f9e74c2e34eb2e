/*
 * Turns a network monitor's state into list rows for a QML view. Each changed signal of the
 * followed monitor runs rebuild(), which recomputes every app row and hands the whole set to a
 * keyed list model; a switch of Geek mode or an expand toggle takes the same path, so no row is
 * patched on its own. An app shown in detail also gets a nested model of its connections. Whether
 * the tab is on screen is passed on to the monitor when the tab appears, when it leaves and when
 * the monitor is swapped.
 */
#include "ui/network/NetworkPanelPresenter.h"

#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/Clock.h"
#include "ui/KeyedListModel.h"
#include "ui/PanelKit.h"
#include "ui/network/NetworkBlocking.h"
#include "ui/network/NetworkInspectorWindow.h"
#include "ui/network/NetworkTabText.h"

#include <algorithm>

namespace tavimo {

namespace nt = network_tab;

namespace {

// The values pushed for an app in rebuild() follow this order one for one, so a role added or
// moved here needs the same change there.
const QList<QByteArray> appRoles{"appId",   "name",          "pid",          "iconSource", "isNew",
                                 "downText", "upText",       "tip",          "expanded",   "disclosureTip",
                                 "disclosureLabel", "details", "summary",     "emptyText",  "connections"};
const QList<QByteArray> connectionRoles{"connId", "remoteIP", "title", "detail", "blocked", "buttonTitle", "buttonTip"};

} // namespace

NetworkPanelPresenter::NetworkPanelPresenter(QObject* parent)
    : QObject(parent), apps_(std::make_unique<KeyedListModel>(appRoles)) {}

NetworkPanelPresenter::~NetworkPanelPresenter() {
    // A tab that goes away while shown leaves the screen.
    if (shown_) disappeared();
}

void NetworkPanelPresenter::componentComplete() {
    // QML assigns the declared properties before this call, so a monitor set in the view wins and
    // the shared one is only the fallback.
    if (!net_) follow(&NetworkMonitor::shared());
}

NetworkMonitor* NetworkPanelPresenter::net() const { return net_; }
QObject* NetworkPanelPresenter::netObject() const { return net_; }
QObject* NetworkPanelPresenter::appsObject() const { return apps_.get(); }

void NetworkPanelPresenter::setNet(QObject* net) {
    auto* monitor = qobject_cast<NetworkMonitor*>(net);
    // Null or an object of another type leaves the current monitor in place, and setting the same
    // one again costs no rebuild.
    if (!monitor || monitor == net_) return;
    follow(monitor);
}

void NetworkPanelPresenter::follow(NetworkMonitor* monitor) {
    // On the first call the handle is empty and this does nothing; later it keeps the previous
    // monitor from still triggering rebuilds.
    disconnect(connection_);
    // The tab on screen moves to the monitor it shows now.
    if (shown_ && net_) net_->setPanelVisible(false);
    // Assigned before the rebuild below, which reads net_ and takes no argument.
    net_ = monitor;
    if (shown_) net_->setPanelVisible(true);
    connection_ = connect(monitor, &NetworkMonitor::changed, this, &NetworkPanelPresenter::rebuild);
    rebuild();
}

void NetworkPanelPresenter::setGeek(bool geek) {
    if (geek == geek_) return;
    geek_ = geek;
    rebuild();
}

QString NetworkPanelPresenter::downText() const { return NetworkMonitor::rateText(net_ ? net_->totalDownPerSec() : 0); }
QString NetworkPanelPresenter::upText() const { return NetworkMonitor::rateText(net_ ? net_->totalUpPerSec() : 0); }
bool NetworkPanelPresenter::empty() const { return !net_ || net_->apps().empty(); }
QString NetworkPanelPresenter::emptyText() { return nt::emptyListText(); }

KeyedListModel* NetworkPanelPresenter::connections(const QString& appID) const {
    const auto found = connectionModels_.find(appID);
    return found == connectionModels_.end() ? nullptr : found->second.get();
}

QString NetworkPanelPresenter::iconSource(const NetApp& app) {
    if (nt::isProcessID(app.id)) return {};
    const auto key = std::make_pair(app.id, app.pid);
    // The pid is part of the key, so an app that restarts under a new pid is looked up afresh. An
    // empty answer is cached as well, because the test is for the key and not for the text.
    const auto known = icons_.find(key);
    if (known != icons_.end()) return known->second;
    return icons_[key] = PanelKit::appIconSource(app.pid);
}

void NetworkPanelPresenter::rebuild() {
    // net_ is a QPointer and turns null once the monitor is destroyed; the rows then stay as they
    // were last built.
    NetworkMonitor* monitor = net_;
    if (!monitor) return;
    const std::set<QString> blocked(monitor->blocked().begin(), monitor->blocked().end());
    const bool asksPassword = monitor->blocksAskForPassword();
    const Clock& clock = Clock::system();
    const QTime since = clock.local(monitor->watchingSince()).time();
    std::set<QString> detailed;
    std::vector<KeyedListModel::Row> rows;
    rows.reserve(monitor->apps().size());
    for (const NetApp& app : monitor->apps()) {
        const bool expanded = expanded_.count(app.id) > 0;
        // Leaving Geek mode hides the details but keeps expanded_, so the same apps show their
        // connections again when Geek mode returns.
        const bool details = geek_ && expanded;
        KeyedListModel* connectionModel = nullptr;
        if (details) {
            detailed.insert(app.id);
            auto& slot = connectionModels_[app.id];
            // Made when the details open and reused until they close, so the row keeps handing out
            // the same model pointer and the nested list is updated, not replaced.
            if (!slot) slot = std::make_unique<KeyedListModel>(connectionRoles);
            std::vector<KeyedListModel::Row> connectionRows;
            for (const NetConnection& c : app.connections) {
                const bool isBlocked = blocked.count(c.remoteIP) > 0;
                connectionRows.push_back({c.id(),
                                          {c.id(), c.remoteIP, nt::connectionTitle(c), nt::connectionDetail(c),
                                           isBlocked, nt::blockTitle(isBlocked), nt::blockTip(isBlocked, asksPassword)}});
            }
            slot->update(std::move(connectionRows));
            connectionModel = slot.get();
        }
        rows.push_back({app.id,
                        {app.id, app.name, app.pid, iconSource(app), app.isNew,
                         QStringLiteral("↓ ") + NetworkMonitor::rateText(app.downPerSec),
                         QStringLiteral("↑ ") + NetworkMonitor::rateText(app.upPerSec), nt::rowTip(geek_, app.name),
                         expanded, nt::disclosureTip(expanded), nt::disclosureLabel(expanded), details,
                         details ? nt::summaryLine(since, app.totalDown, app.totalUp, clock.locale()) : QString(),
                         details && app.connections.empty() ? nt::noConnectionsText(app.id, monitor->hiddenProcesses()) : QString(),
                         QVariant::fromValue<QObject*>(connectionModel)}});
    }
    // This has to come before the erase loop below: the old rows hold raw pointers to the
    // connection models, and the update replaces them with null for collapsed apps before those
    // models are destroyed.
    apps_->update(std::move(rows));
    // Connection rows exist only while their app shows its details.
    for (auto it = connectionModels_.begin(); it != connectionModels_.end();)
        it = detailed.count(it->first) ? std::next(it) : connectionModels_.erase(it);
    emit changed();
}

void NetworkPanelPresenter::appeared() {
    // On a first appearance follow() runs while shown_ is still false and so announces nothing;
    // the call below tells the monitor once.
    if (!net_) follow(&NetworkMonitor::shared());
    shown_ = true;
    net_->setPanelVisible(true);
}

void NetworkPanelPresenter::disappeared() {
    shown_ = false;
    if (net_) net_->setPanelVisible(false);
}

void NetworkPanelPresenter::toggleExpanded(const QString& appID) {
    // erase() returns 0 when the id was absent, which makes this a toggle. An id stays in the set
    // when its app drops out of the list, so the app comes back expanded.
    if (!expanded_.erase(appID)) expanded_.insert(appID);
    rebuild();
}

void NetworkPanelPresenter::activate(const QString& appID) {
    if (!geek_) return;
    if (actions_.openInspector) actions_.openInspector(appID);
    else NetworkInspectorWindow::shared().show(appID);
}

// No row is touched here: the button changes its title when the monitor next signals a change and
// rebuild() reads its blocked list.
void NetworkPanelPresenter::block(const QString& address) {
    if (actions_.block) actions_.block(address);
    else network_blocking::blockAddress(RuleBook::shared(), address);
}

void NetworkPanelPresenter::unblock(const QString& address) {
    if (actions_.unblock) actions_.unblock(address);
    else network_blocking::unblockAddress(RuleBook::shared(), address);
}

} // namespace tavimo
