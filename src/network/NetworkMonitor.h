#pragma once

#include "network/NetApp.h"
#include "network/NetConnection.h"
#include "network/ProcessDetails.h"
#include "network/ServerIndex.h"
#include "network/ServerInfo.h"
#include "network/ServerUse.h"
#include "network/TrafficBucket.h"
#include "network/ReverseLookup.h"
#include "platform/AppLookup.h"
#include "platform/Dispatch.h"
#include "platform/ProcessIdentity.h"
#include "platform/ProcessSource.h"
#include "platform/TrafficSource.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;
class QUrl;

namespace tavimo {

class AnswerClient;
class Clock;
class CommandRunner;
class CommandTable;
class Defaults;
class LocalNotifications;
class RuleBook;
class SystemSound;
class TrafficHistory;

// A field the views observe: every assignment notifies them, also one that keeps the value.
#define TAVIMO_NET_PUBLISHED(Type, name, setter)                       \
public:                                                                \
    const Type& name() const { return name##_; }                       \
    void setter(Type value) {                                          \
        name##_ = std::move(value);                                    \
        emit changed();                                                \
    }                                                                  \
                                                                       \
private:                                                               \
    Type name##_

// A switch the views bind: published, and written to the defaults on every assignment.
#define TAVIMO_NET_SAVED_SWITCH(name, setter) \
public:                                       \
    bool name() const { return name##_; }     \
    void setter(bool value);                  \
                                              \
private:                                      \
    bool name##_

// Watches the machine's network use: which app sends and receives how much, which
// servers each app talks to, where they are and who signed each app. Main thread only:
// work that leaves it gets copies and hands its results back.
class NetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(double totalDownPerSec READ totalDownPerSec NOTIFY changed)
    Q_PROPERTY(double totalUpPerSec READ totalUpPerSec NOTIFY changed)
    Q_PROPERTY(QDateTime watchingSince READ watchingSince NOTIFY changed)
    Q_PROPERTY(QStringList blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool blocksLoaded READ blocksLoaded NOTIFY changed)
    Q_PROPERTY(bool alertNewApps READ alertNewApps WRITE setAlertNewApps NOTIFY changed)
    Q_PROPERTY(bool soundNewApp READ soundNewApp WRITE setSoundNewApp NOTIFY changed)
    Q_PROPERTY(bool soundBlocked READ soundBlocked WRITE setSoundBlocked NOTIFY changed)
    Q_PROPERTY(bool soundNewServer READ soundNewServer WRITE setSoundNewServer NOTIFY changed)

public:
    using PID = std::int32_t;
    // Running byte counters of a process or a flow.
    struct Counters {
        std::uint64_t down = 0;
        std::uint64_t up = 0;
        bool operator==(const Counters&) const = default;
    };
    // What the samplers return: per process, per process with its connections, per flow.
    using AppBytes = TrafficSource::AppBytes;
    using Connections = std::map<PID, std::vector<NetConnection>>;
    using Flows = TrafficSource::Flows;
    // The app a process belongs to.
    struct OwningApp {
        QString id;
        QString name;
        PID pid = 0;
        bool operator==(const OwningApp&) const = default;
    };

    // App id → address → what the app used or moved.
    using History = std::map<QString, std::map<QString, ServerUse>>;
    using ServerBytes = std::map<QString, std::map<QString, TrafficBucket>>;
    using InfoByAddress = std::map<QString, ServerInfo>;
    using DetailsByApp = std::map<QString, ProcessDetails>;

    // What the name, place and detail lookups reach beyond the program; left as they
    // are, the platform's own.
    struct Lookups {
        std::function<std::optional<QString>(const QString&)> reverseLookup = tavimo::reverseLookup;
        // Where reverse-DNS batches run.
        std::function<void(std::function<void()>)> nameQueue = onNameLookupPool;
        const ProcessIdentity* processes = &ProcessIdentity::system();
        // The geolocation client; none: the app's shared one.
        AnswerClient* answers = nullptr;
        // Seconds a geolocation request may wait for its answer.
        double geolocationTimeout = 8;
        dispatch::Queues queues;
    };

    // What sampling and its alerts reach beyond the monitor; none: the platform's own
    // and the shared history and rule book.
    struct Services {
        TrafficSource* traffic = nullptr;
        const ProcessSource* processes = nullptr;
        const AppLookup* desktop = nullptr;
        TrafficHistory* trafficHistory = nullptr;
        RuleBook* rules = nullptr;
        SystemSound* sound = nullptr;
        LocalNotifications* notifications = nullptr;
        CommandRunner* runner = nullptr;
        const CommandTable* commands = nullptr;
        // The hosts file the block apply reads, and where it writes its private files
        // (empty: $XDG_RUNTIME_DIR, else the temporary folder).
        QString hostsFile = QStringLiteral("/etc/hosts");
        QString privateFolder;
        // Whether the program has an identity of its own to post notices under (a Mac
        // program started outside its bundle has none); the app here always has one.
        bool hasBundleIdentifier = true;
    };
    // What one pass read: the per-process counters always, the others when chosen.
    struct Sample {
        AppBytes appBytes;
        std::optional<Connections> connections;
        std::optional<Flows> flows;
    };

    // The setting that holds the geolocation service's base address (scheme and host).
    static constexpr const char* geolocationServiceKey = "netGeolocationService";
    static constexpr const char* defaultGeolocationService = "https://ipinfo.io";

    NetworkMonitor(Defaults& defaults, const Clock& clock, QObject* parent = nullptr);
    NetworkMonitor(Defaults& defaults, const Clock& clock, Lookups lookups, QObject* parent = nullptr);
    NetworkMonitor(Defaults& defaults, const Clock& clock, Lookups lookups, Services services,
                   QObject* parent = nullptr);
    ~NetworkMonitor() override;

    static NetworkMonitor& shared();

    // None until sampling was started.
    QTimer* timer() const { return timer_.get(); }
    // Replaces the sampling timer by one repeating every `interval` seconds; its first
    // firing comes one interval later.
    void startTimer(double interval);
    // One sampling pass: the reading goes to the background and its merge comes back to
    // the main thread. Dropped while the previous pass is under way.
    void tick();
    // The background half of a pass: the per-process counters, and the connections and
    // flows when chosen, in one reading, so the flows add up to the processes' bytes.
    static Sample sample(bool connections, bool flows, TrafficSource& source);

    // --- merge and alerts: main thread ---

    // Turns one pass's counters into rates and totals per app, and its connections
    // (when read) into connection lists and server histories, with the alerts.
    void merge(const AppBytes& perProcess, const std::optional<Connections>& connectionSample);
    // Counts the bytes of each app with each server while the inspector is open; the
    // first flow sample after it opened is the baseline. Only the flows of processes
    // whose bytes the merge before it counted are counted, so both count the same bytes.
    void mergeFlows(const Flows& flows);
    // Records the apps online for the first time; after the very first sample on this
    // machine, raises the new-app notice and sound.
    void noteNewApps(const QStringList& activeIDs, const std::map<QString, QString>& names);
    // Plays the named alert sound unless one played less than 2 s ago; a dropped sound
    // is not played later.
    void playSound(const QString& name);

    // --- samplers: they read the system, not the monitor; off the main thread, one at a time ---

    // The running byte counters of every process with network traffic.
    static AppBytes readAppBytes(TrafficSource& source = TrafficSource::system());
    // Every process's connections to peers, in order of first appearance, without duplicates.
    static Connections readConnections(TrafficSource& source = TrafficSource::system());
    static Connections connectionsOf(const TrafficSource::Connections& sockets);
    // The byte counters of each process with each remote address.
    static Flows readFlows(TrafficSource& source = TrafficSource::system());
    // The regular app a process belongs to: the process or one of its five nearest
    // ancestors; else "proc:" and `processName`, with the given process id. Main thread.
    static OwningApp owningApp(PID pid, const QString& processName,
                               const ProcessSource& processes = ProcessSource::system(),
                               const AppLookup& desktop = AppLookup::system());

    // --- text functions and orders: pure, any thread ---

    // "0 KB/s", "12 KB/s", "1.5 MB/s" (units of 1024, a dot whatever the locale).
    static QString rateText(double bytesPerSecond);
    // The domain a user would recognise: "shop.example.co.uk" → "example.co.uk".
    static QString registrableDomain(const QString& host);
    // Local, private, link-local or shared address space: never sent to a lookup service.
    static bool isPrivateAddress(const QString& address);
    // The busier app first (rates, then totals).
    static bool appOrder(const NetApp& first, const NetApp& second);
    // By host name when there is one (even an empty one), else by address.
    static bool connectionOrder(const NetConnection& first, const NetConnection& second);

    // --- names, places and process details: main thread ---

    // The reverse-DNS name of an address, else the geolocation host name; none when
    // the reverse lookup found no name.
    std::optional<QString> displayName(const QString& ip) const;
    // The same rule over the given name and place tables.
    static std::optional<QString> displayName(const QString& ip, const std::map<QString, QString>& hostNames,
                                              const InfoByAddress& serverInfo);
    // Looks up the names of at most 40 addresses not known or under way.
    void resolveNames(const QStringList& addresses);
    // Asks for this machine's own place while it is unknown, and for the places of at
    // most 40 public addresses not known or under way.
    void lookUpServerInfo(const QStringList& addresses);
    // Reads a geolocation answer (none: no answer) and hands the result, none when it
    // is no JSON object, to `completion` on the main thread.
    void parseServerInfo(const std::optional<QByteArray>& body,
                         std::function<void(std::optional<ServerInfo>)> completion);
    // Reads an app's path, signature and user once per run, in the background.
    void requestProcessDetails(const NetApp& app);
    // Blocking: the details of one process, "Unknown" as its path when none is readable.
    static ProcessDetails readProcessDetails(PID pid, const ProcessIdentity& processes);

    // --- putting blocks into force: main thread ---

    // The blocked addresses into the packet filter, the domains and list domains into
    // the section of the hosts file, and the name caches flushed, behind one
    // administrator prompt run in the background. `done` gets none on success (the
    // state in force is recorded first), else the sentence to show.
    void applyBlocks(const QStringList& addresses, const QStringList& domains, const QStringList& listDomains,
                     std::function<void(std::optional<QString>)> done);
    // The packet filter that takes the address rules, as the user knows it.
    QString packetFilterName() const;
    // The processes whose servers only the administrator may see, as the user knows them;
    // empty where the app sees them all.
    QString hiddenProcesses() const;
    // Whether putting blocks into force asks for the administrator's password.
    bool blocksAskForPassword() const;
    // The host names met so far, lower-cased, each once.
    QStringList seenHostNames() const;
    // The hosts file's bytes without the app's old section (the rest kept byte for byte),
    // and with a new one at its end when there is anything to block.
    static QByteArray hostsText(QByteArrayView old, const QStringList& domains, const QStringList& listDomains);

    // --- state, in declaration order ---

    TAVIMO_NET_PUBLISHED(std::vector<NetApp>, apps, setApps);
    TAVIMO_NET_PUBLISHED(double, totalDownPerSec, setTotalDownPerSec) = 0;
    TAVIMO_NET_PUBLISHED(double, totalUpPerSec, setTotalUpPerSec) = 0;
public:
    // The start of the counting: the monitor's creation; never changed.
    const QDateTime& watchingSince() const { return watchingSince_; }
    // Addresses in the packet filter now.
    TAVIMO_NET_PUBLISHED(QStringList, blocked, setBlocked);
    TAVIMO_NET_PUBLISHED(bool, blocksLoaded, setBlocksLoaded) = false;
    TAVIMO_NET_PUBLISHED(std::optional<QString>, message, setMessage);
public:
    // App id → address → every server each app has used since launch.
    const History& history() const { return history_; }
    // Replaces every app's servers; the address index is built again.
    void setHistory(History value);
    const InfoByAddress& serverInfo() const { return serverInfo_; }
    // Replaces every place; the addresses' domains and countries are worked out again.
    void setServerInfo(InfoByAddress value);
    // The distinct addresses of the history with their domains and countries, and each
    // app's servers in a flat list; always in step with the history and the name tables.
    const ServerIndex& serverIndex() const { return serverIndex_; }
    // This machine's own public address.
    TAVIMO_NET_PUBLISHED(std::optional<ServerInfo>, homeInfo, setHomeInfo);
    TAVIMO_NET_PUBLISHED(DetailsByApp, processDetails, setProcessDetails);
    // App id → address → bytes counted from flows while the inspector is open.
    TAVIMO_NET_PUBLISHED(ServerBytes, serverBytes, setServerBytes);

public:
    const std::map<QString, Counters>& lastFlows() const { return lastFlows_; }
    bool flowsPrimed() const { return flowsPrimed_; }

    TAVIMO_NET_PUBLISHED(std::optional<QString>, inspectedAppID, setInspectedAppID);
    TAVIMO_NET_SAVED_SWITCH(alertNewApps, setAlertNewApps);
    TAVIMO_NET_SAVED_SWITCH(soundNewApp, setSoundNewApp);
    TAVIMO_NET_SAVED_SWITCH(soundBlocked, setSoundBlocked);
    TAVIMO_NET_SAVED_SWITCH(soundNewServer, setSoundNewServer);

public:
    const QDateTime& lastSound() const { return lastSound_; }
    bool visible() const { return visible_; }
    bool working() const { return working_; }
    // Sampling passes started.
    std::int64_t tickCount() const { return tickCount_; }
    const std::map<PID, Counters>& lastBytes() const { return lastBytes_; }
    const std::optional<QDateTime>& lastSampleTime() const { return lastSampleTime_; }
    const std::map<QString, TrafficBucket>& totals() const { return totals_; }
    const std::map<QString, std::vector<NetConnection>>& connections() const { return connections_; }
    // Reverse-DNS answers; an empty name means the lookup found none.
    const std::map<QString, QString>& hostNames() const { return hostNames_; }
    const std::set<QString>& lookingUp() const { return lookingUp_; }
    // App ids ever recorded online, kept across launches.
    const std::set<QString>& knownApps() const { return knownApps_; }
    const std::map<QString, QDateTime>& newSince() const { return newSince_; }
    bool firstSample() const { return firstSample_; }
    bool panelVisible() const { return panelVisible_; }
    // The Network tab came on screen or left it; then the cadence follows (2 s while a
    // network view is shown, 10 s otherwise, a pass at once when the first one opens).
    void setPanelVisible(bool shown);
    bool inspectorOpen() const { return inspectorOpen_; }
    // The Network Inspector opened or closed; the cadence follows as for the tab.
    void setInspectorOpen(bool open);
    // Addresses with a geolocation request under way, and "home" for this machine's own.
    const std::set<QString>& infoPending() const { return infoPending_; }

signals:
    void changed();

private:
    // The setting that holds the apps seen before, read at start and written as new ones come.
    static constexpr const char* knownAppsKey = "netKnownApps";

    void setSwitch(bool& field, const QString& key, bool value);
    void applyVisibility();
    TrafficSource& traffic() const;
    const ProcessSource& processes() const;
    const AppLookup& desktop() const;
    TrafficHistory& trafficHistory() const;
    RuleBook& rules() const;
    // Records the place of one address (also an empty one for no answer).
    void putServerInfo(const QString& address, ServerInfo info);
    // Sends one geolocation GET; its answer is read on the HTTP client's thread and
    // `done` gets what it says on the main thread.
    void fetchServerInfo(const QUrl& url, std::function<void(std::optional<ServerInfo>)> done);

    Defaults& defaults_;
    const Clock& clock_;
    Lookups lookups_;
    Services services_;
    QDateTime watchingSince_;

    History history_;
    InfoByAddress serverInfo_;
    ServerIndex serverIndex_;
    std::map<QString, Counters> lastFlows_;
    bool flowsPrimed_ = false;
    QDateTime lastSound_;
    std::unique_ptr<QTimer> timer_;
    bool visible_ = false;
    bool working_ = false;
    std::int64_t tickCount_ = 0;
    std::map<PID, Counters> lastBytes_;
    // The processes whose bytes the last merge added to their app's totals; a server's
    // bytes count only for them, so an app's servers never add up to more than the app.
    std::set<PID> countedProcesses_;
    std::optional<QDateTime> lastSampleTime_;
    std::map<QString, TrafficBucket> totals_;
    std::map<QString, std::vector<NetConnection>> connections_;
    std::map<QString, QString> hostNames_;
    std::set<QString> lookingUp_;
    std::set<QString> knownApps_;
    std::map<QString, QDateTime> newSince_;
    bool firstSample_ = true;
    bool panelVisible_ = false;
    bool inspectorOpen_ = false;
    std::set<QString> infoPending_;
};

#undef TAVIMO_NET_PUBLISHED
#undef TAVIMO_NET_SAVED_SWITCH

} // namespace tavimo
