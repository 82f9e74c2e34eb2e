/*
 * Builds the monitor from its saved settings and holds the setters that do more than assign and
 * notify. The shorter constructors delegate to the longest one, the only place where the defaults
 * are read. Each setter stores its value, then updates the saved setting or the server index, and
 * emits `changed` last, so a directly connected slot finds both in step.
 */
#include "network/NetworkMonitor.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QTimer>


namespace tavimo {

namespace {

const QString blockedKey = QStringLiteral("netBlockedServers");
const QString alertNewAppsKey = QStringLiteral("netAlertNewApps");
const QString soundNewAppKey = QStringLiteral("netSoundNewApp");
const QString soundBlockedKey = QStringLiteral("netSoundBlocked");
const QString soundNewServerKey = QStringLiteral("netSoundNewServer");

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()); }

} // namespace

NetworkMonitor::NetworkMonitor(Defaults& defaults, const Clock& clock, QObject* parent)
    : NetworkMonitor(defaults, clock, Lookups(), parent) {}

NetworkMonitor::NetworkMonitor(Defaults& defaults, const Clock& clock, Lookups lookups, QObject* parent)
    : NetworkMonitor(defaults, clock, std::move(lookups), Services(), parent) {}

// The initialisers read the parameter `defaults`, not `defaults_`: members are set in declaration
// order, and the published ones come before that reference.
NetworkMonitor::NetworkMonitor(Defaults& defaults, const Clock& clock, Lookups lookups, Services services,
                               QObject* parent)
    : QObject(parent),
      blocked_(defaults.stringList(blockedKey)),
      alertNewApps_(defaults.boolValue(alertNewAppsKey, true)),
      soundNewApp_(defaults.boolValue(soundNewAppKey, false)),
      soundBlocked_(defaults.boolValue(soundBlockedKey, false)),
      soundNewServer_(defaults.boolValue(soundNewServerKey, false)),
      defaults_(defaults),
      clock_(clock),
      lookups_(std::move(lookups)),
      services_(services),
      watchingSince_(clock.now()),
      lastSound_(distantPast()) {
    const QStringList known = defaults.stringList(QLatin1String(knownAppsKey));
    knownApps_ = std::set<QString>(known.begin(), known.end());
}

// Defined here because destroying `timer_` needs the complete QTimer type, which the header only
// declares.
NetworkMonitor::~NetworkMonitor() = default;

NetworkMonitor& NetworkMonitor::shared() {
    // Created on the first call and never deleted, so no destructor runs during program exit.
    static NetworkMonitor* instance = new NetworkMonitor(Defaults::shared(), Clock::system());
    return *instance;
}

void NetworkMonitor::setAlertNewApps(bool value) { setSwitch(alertNewApps_, alertNewAppsKey, value); }
void NetworkMonitor::setSoundNewApp(bool value) { setSwitch(soundNewApp_, soundNewAppKey, value); }
void NetworkMonitor::setSoundBlocked(bool value) { setSwitch(soundBlocked_, soundBlockedKey, value); }
void NetworkMonitor::setSoundNewServer(bool value) { setSwitch(soundNewServer_, soundNewServerKey, value); }

void NetworkMonitor::setHistory(History value) {
    history_ = std::move(value);
    // Must follow the assignment, since the index is built from the stored history.
    serverIndex_.rebuild(history_, hostNames_, serverInfo_);
    emit changed();
}

void NetworkMonitor::setServerInfo(InfoByAddress value) {
    serverInfo_ = std::move(value);
    serverIndex_.renameAll(hostNames_, serverInfo_);
    emit changed();
}

void NetworkMonitor::putServerInfo(const QString& address, ServerInfo info) {
    serverInfo_[address] = std::move(info);
    // Only this address is passed on, unlike the full renaming in setServerInfo.
    serverIndex_.noteNames(address, hostNames_, serverInfo_);
    emit changed();
}

void NetworkMonitor::setSwitch(bool& field, const QString& key, bool value) {
    field = value;
    defaults_.setBool(key, value);
    emit changed();
}


} // namespace tavimo
