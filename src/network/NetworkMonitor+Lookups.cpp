// Names, places and process details: reverse DNS, geolocation and who runs an app.
#include "network/NetworkMonitor.h"

#include "network/GeolocationAnswer.h"
#include "platform/Defaults.h"
#include "platform/Dispatch.h"
#include "platform/ServerAnswers.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace tavimo {

namespace {

// Marks the lookup made without an address in infoPending_, the set that otherwise holds the
// server addresses being asked about.
const QString home = QStringLiteral("home");
constexpr std::size_t batchSize = 40;
// A place is a few hundred bytes of JSON; a longer answer is cut off and read as an
// unreadable one.
constexpr qint64 geolocationAnswerCap = 256 * 1024;

// The given addresses once each, without those `skip` turns away, at most 40, in the
// set's own order.
template <typename Skip>
QStringList batchOf(const QStringList& addresses, Skip skip) {
    QStringList batch;
    for (const QString& address : QSet<QString>(addresses.begin(), addresses.end())) {
        // The limit counts the addresses kept, not those looked at: of 100 distinct ones with 70
        // skipped, the other 30 all fit. What lies past the limit is not queued; it has to be
        // passed in again by a later call.
        if (std::size_t(batch.size()) == batchSize) break;
        if (!skip(address)) batch.append(address);
    }
    return batch;
}

} // namespace

std::optional<QString> NetworkMonitor::displayName(const QString& ip) const {
    return displayName(ip, hostNames_, serverInfo());
}

std::optional<QString> NetworkMonitor::displayName(const QString& ip, const std::map<QString, QString>& hostNames,
                                                   const InfoByAddress& serverInfo) {
    // An empty name records a reverse lookup that found nothing, and it answers none here. The
    // host name from the geolocation service is used while the map has no entry for the address.
    if (const auto name = hostNames.find(ip); name != hostNames.end())
        return name->second.isEmpty() ? std::nullopt : std::optional<QString>(name->second);
    if (const auto info = serverInfo.find(ip); info != serverInfo.end() && info->second.hostname &&
                                               !info->second.hostname->isEmpty())
        return info->second.hostname;
    return std::nullopt;
}

void NetworkMonitor::resolveNames(const QStringList& addresses) {
    // An address already answered, even with an empty name, or still being looked up is left out,
    // so repeated calls from merge don't repeat the work.
    const QStringList batch = batchOf(addresses, [this](const QString& address) {
        return hostNames_.count(address) || lookingUp_.count(address);
    });
    if (batch.isEmpty()) return;
    lookingUp_.insert(batch.begin(), batch.end());
    // The task carries its own copies of the batch and the lookup function, so it leaves the
    // monitor's members alone. They are changed in the function handed to `main`, after a check
    // that the monitor still exists.
    lookups_.nameQueue([self = QPointer(this), batch, lookup = lookups_.reverseLookup, main = lookups_.queues.main] {
        std::map<QString, QString> found;
        for (const QString& address : batch) found[address] = lookup(address).value_or(QString());
        main(nullptr, [self, found = std::move(found)] {
            if (!self) return;
            for (const auto& [address, name] : found) {
                // The name is stored before the index is told, because the index is handed the
                // whole map and not the name itself.
                self->hostNames_[address] = name;
                self->serverIndex_.noteNames(address, self->hostNames_, self->serverInfo_);
                self->lookingUp_.erase(address);
            }
        });
    });
}

void NetworkMonitor::lookUpServerInfo(const QStringList& addresses) {
    const QString base = defaults_.string(QLatin1String(geolocationServiceKey))
                             .value_or(QLatin1String(defaultGeolocationService));
    // A failed home lookup leaves homeInfo() empty, so the next call tries again. A failed address
    // is stored as an empty ServerInfo instead and then counts as answered.
    if (!homeInfo() && !infoPending_.count(home)) {
        infoPending_.insert(home);
        const QUrl url(base + QStringLiteral("/json"), QUrl::StrictMode);
        if (!url.isValid()) {
            setHomeInfo(std::nullopt);
            infoPending_.erase(home);
        } else {
            fetchServerInfo(url, [this](std::optional<ServerInfo> info) {
                setHomeInfo(std::move(info));
                infoPending_.erase(home);
            });
        }
    }
    const QStringList batch = batchOf(addresses, [this](const QString& address) {
        return serverInfo().count(address) || infoPending_.count(address) || isPrivateAddress(address);
    });
    for (const QString& address : batch) {
        infoPending_.insert(address);
        const QUrl url(base + u'/' + address + QStringLiteral("/json"), QUrl::StrictMode);
        // An address that would reach past its own path (a query, another folder) is no address.
        if (!url.isValid() || url.hasQuery() || url.hasFragment() || address.contains(u'/')) {
            putServerInfo(address, ServerInfo{});
            infoPending_.erase(address);
            continue;
        }
        fetchServerInfo(url, [this, address](std::optional<ServerInfo> found) {
            putServerInfo(address, found.value_or(ServerInfo{}));
            infoPending_.erase(address);
        });
    }
}

// `done` is called in a function sent to the main thread, and not at all once the monitor is gone.
// That is what lets lookUpServerInfo capture a bare `this` in its callbacks.
void NetworkMonitor::fetchServerInfo(const QUrl& url, std::function<void(std::optional<ServerInfo>)> done) {
    AnswerClient::Request request{QNetworkRequest(url), std::nullopt, geolocationAnswerCap};
    // The timeout is kept in seconds and Qt takes milliseconds, so 1.5 becomes 1500.
    request.request.setTransferTimeout(int(lookups_.geolocationTimeout * 1000));
    request.request.setRawHeader("Accept", "application/json");
    AnswerClient& client = lookups_.answers ? *lookups_.answers : AnswerClient::shared();
    client.send(std::move(request), [self = QPointer(this), done = std::move(done)](ServerAnswer answer) {
        // Any answer of the server counts, whatever its status; only a request that
        // got none (no network, timed out) has no body.
        std::optional<ServerInfo> info = answer.status ? readGeolocationAnswer(answer.body) : std::nullopt;
        // From the client's thread only the event loop's own queue reaches the main thread safely.
        dispatch::onMain(nullptr, [self, done, info = std::move(info)] {
            if (self) done(info);
        });
    });
}

void NetworkMonitor::parseServerInfo(const std::optional<QByteArray>& body,
                                     std::function<void(std::optional<ServerInfo>)> completion) {
    std::optional<ServerInfo> result = body ? readGeolocationAnswer(*body) : std::nullopt;
    lookups_.queues.main(this, [completion = std::move(completion), result = std::move(result)] { completion(result); });
}

void NetworkMonitor::requestProcessDetails(const NetApp& app) {
    if (processDetails().count(app.id)) return;
    DetailsByApp details = processDetails();
    // The entry with the ellipsis is shown while the details are read and also marks the request
    // as made: a second call for the same app stops at the check above.
    details[app.id] = ProcessDetails{QStringLiteral("\u2026"), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    setProcessDetails(std::move(details));
    lookups_.queues.background([self = QPointer(this), id = app.id, pid = app.pid, processes = lookups_.processes,
                                main = lookups_.queues.main] {
        ProcessDetails read = readProcessDetails(pid, *processes);
        main(nullptr, [self, id, read = std::move(read)] {
            if (!self) return;
            // The map is fetched afresh, since other requests may have added entries while this
            // one ran; writing back the earlier copy would lose them.
            DetailsByApp details = self->processDetails();
            details[id] = read;
            self->setProcessDetails(std::move(details));
        });
    });
}

ProcessDetails NetworkMonitor::readProcessDetails(PID pid, const ProcessIdentity& processes) {
    ProcessDetails details;
    const std::optional<QString> path = processes.location(pid);
    // Without a path there is nothing to check a signature on, so those fields stay empty. The
    // user is found by pid and is read in both cases.
    if (path && !path->isEmpty()) {
        details.path = *path;
        const CodeSignature signature = processes.signature(*path);
        details.identifier = signature.identifier;
        details.teamID = signature.teamID;
        details.signedBy = signature.signedBy;
    } else {
        details.path = QStringLiteral("Unknown");
    }
    details.user = processes.user(pid);
    return details;
}

} // namespace tavimo
