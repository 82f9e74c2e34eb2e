/*
 * Feeds the Geek-mode controls of the tab from a snapshot of the monitor. The getters for the
 * switches, the banner and the blocked list read that snapshot, while the setters write straight
 * to the monitor, so a new value travels through the monitor and its changed signal before a view
 * sees it. The signal is passed on only if the snapshot differs. Button actions go to an installed
 * callback or else to the shared windows and rule book.
 */
#include "ui/network/NetworkTabControlsPresenter.h"

#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "ui/network/NetworkInspectorWindow.h"
#include "ui/network/RulesWindow.h"

namespace tavimo {

namespace network_tab_controls {

// With one saved block in Geek mode the banner shows while blocksLoaded is false and goes once it
// turns true; the blocked list below ignores that flag.
bool showsRestartBanner(bool geek, const QStringList& blocked, bool blocksLoaded) {
    return geek && !blocked.isEmpty() && !blocksLoaded;
}

bool showsBlockedServers(bool geek, const QStringList& blocked) { return geek && !blocked.isEmpty(); }

std::optional<QString> inspectorAppID(const std::vector<NetApp>& apps) {
    if (apps.empty()) return std::nullopt;
    // Takes the first entry without comparing rates, so it relies on the order in which the
    // monitor keeps its apps.
    return apps.front().id;
}

QString blockAgainMessage() { return QStringLiteral("Blocks are on again."); }

} // namespace network_tab_controls

namespace ntc = network_tab_controls;

NetworkTabControlsPresenter::NetworkTabControlsPresenter(QObject* parent) : QObject(parent) {}

NetworkMonitor* NetworkTabControlsPresenter::net() const { return net_; }
QObject* NetworkTabControlsPresenter::netObject() const { return net_; }

void NetworkTabControlsPresenter::setNet(QObject* net) {
    auto* monitor = qobject_cast<NetworkMonitor*>(net);
    if (!monitor || monitor == net_) return;
    follow(monitor);
}

void NetworkTabControlsPresenter::follow(NetworkMonitor* monitor) {
    disconnect(connection_);
    net_ = monitor;
    connection_ = connect(monitor, &NetworkMonitor::changed, this, &NetworkTabControlsPresenter::monitorChanged);
    // The snapshot is taken before the signal so that views reading back get the new monitor's
    // values. The signal is unconditional here, since net itself has changed even if the snapshot
    // is equal.
    last_ = shown();
    emit changed();
}

NetworkTabControlsPresenter::Shown NetworkTabControlsPresenter::shown() const {
    Shown s;
    if (!net_) return s;
    // The four getters below read these by index, 0 to 3, so the order must stay the same in both
    // places.
    s.switches = {net_->alertNewApps(), net_->soundNewApp(), net_->soundBlocked(), net_->soundNewServer()};
    s.blocked = net_->blocked();
    s.blocksLoaded = net_->blocksLoaded();
    return s;
}

// The monitor announces every sample; the views redraw only when what they show moved.
void NetworkTabControlsPresenter::monitorChanged() {
    Shown now = shown();
    // A sample that moved only the traffic rates gives an equal snapshot and ends here.
    if (now == last_) return;
    last_ = std::move(now);
    emit changed();
}

void NetworkTabControlsPresenter::setGeek(bool geek) {
    if (geek == geek_) return;
    geek_ = geek;
    emit changed();
}

bool NetworkTabControlsPresenter::alertNewApps() const { return last_.switches[0]; }
bool NetworkTabControlsPresenter::soundNewApp() const { return last_.switches[1]; }
bool NetworkTabControlsPresenter::soundBlocked() const { return last_.switches[2]; }
bool NetworkTabControlsPresenter::soundNewServer() const { return last_.switches[3]; }

void NetworkTabControlsPresenter::setAlertNewApps(bool on) {
    // last_ is left alone, so alertNewApps() returns the old value until monitorChanged() has run.
    if (net_) net_->setAlertNewApps(on);
}
void NetworkTabControlsPresenter::setSoundNewApp(bool on) {
    if (net_) net_->setSoundNewApp(on);
}
void NetworkTabControlsPresenter::setSoundBlocked(bool on) {
    if (net_) net_->setSoundBlocked(on);
}
void NetworkTabControlsPresenter::setSoundNewServer(bool on) {
    if (net_) net_->setSoundNewServer(on);
}

bool NetworkTabControlsPresenter::bannerShown() const {
    return ntc::showsRestartBanner(geek_, last_.blocked, last_.blocksLoaded);
}
bool NetworkTabControlsPresenter::blockedShown() const { return ntc::showsBlockedServers(geek_, last_.blocked); }
QStringList NetworkTabControlsPresenter::blocked() const { return last_.blocked; }

void NetworkTabControlsPresenter::openInspector() {
    // Reads the live app list, which the snapshot doesn't hold. With no app the shared inspector
    // opens on whichever app it inspected before.
    const std::optional<QString> appID = net_ ? ntc::inspectorAppID(net_->apps()) : std::nullopt;
    if (actions_.openInspector) actions_.openInspector(appID);
    else NetworkInspectorWindow::shared().show(appID);
}

void NetworkTabControlsPresenter::openRules() {
    if (actions_.openRules) actions_.openRules();
    else RulesWindow::shared().show();
}

void NetworkTabControlsPresenter::blockAgain() {
    if (actions_.apply) actions_.apply(ntc::blockAgainMessage());
    else RuleBook::shared().apply(ntc::blockAgainMessage());
}

} // namespace tavimo
