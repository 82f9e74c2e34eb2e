#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tavimo {

class NetworkMonitor;
struct NetApp;

// The Network tab's Geek-mode rules beyond its list.
namespace network_tab_controls {

// The offer to put the blocks back: from a launch that found saved blocks until the
// first successful apply of this run.
bool showsRestartBanner(bool geek, const QStringList& blocked, bool blocksLoaded);
bool showsBlockedServers(bool geek, const QStringList& blocked);
// The app the inspector opens on: the busiest one, none while no app uses the network.
std::optional<QString> inspectorAppID(const std::vector<NetApp>& apps);
QString blockAgainMessage();

} // namespace network_tab_controls

// The Geek-mode parts of the Network tab: the alert and sound switches of the monitor
// (saved by it at once), the buttons that open the inspector and the rules window, the
// offer to put the blocks back after a restart and the list of blocked addresses.
class NetworkTabControlsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The monitor shown (the tab's); none shows the switches off and no blocks.
    Q_PROPERTY(QObject* net READ netObject WRITE setNet NOTIFY changed)
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    Q_PROPERTY(bool alertNewApps READ alertNewApps WRITE setAlertNewApps NOTIFY changed)
    Q_PROPERTY(bool soundNewApp READ soundNewApp WRITE setSoundNewApp NOTIFY changed)
    Q_PROPERTY(bool soundBlocked READ soundBlocked WRITE setSoundBlocked NOTIFY changed)
    Q_PROPERTY(bool soundNewServer READ soundNewServer WRITE setSoundNewServer NOTIFY changed)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(bool blockedShown READ blockedShown NOTIFY changed)
    Q_PROPERTY(QStringList blocked READ blocked NOTIFY changed)

public:
    // What the buttons do; left empty, the shared inspector window, rules window and
    // rule book.
    struct Actions {
        std::function<void(const std::optional<QString>& appID)> openInspector;
        std::function<void()> openRules;
        std::function<void(const QString& message)> apply;
    };

    explicit NetworkTabControlsPresenter(QObject* parent = nullptr);

    void setActions(Actions actions) { actions_ = std::move(actions); }

    NetworkMonitor* net() const;
    QObject* netObject() const;
    void setNet(QObject* net);
    bool geek() const { return geek_; }
    void setGeek(bool geek);

    bool alertNewApps() const;
    bool soundNewApp() const;
    bool soundBlocked() const;
    bool soundNewServer() const;
    void setAlertNewApps(bool on);
    void setSoundNewApp(bool on);
    void setSoundBlocked(bool on);
    void setSoundNewServer(bool on);

    bool bannerShown() const;
    bool blockedShown() const;
    QStringList blocked() const;

    Q_INVOKABLE void openInspector();
    Q_INVOKABLE void openRules();
    // "Block again": the rule book's rules into force behind one password prompt.
    Q_INVOKABLE void blockAgain();

signals:
    void changed();

private:
    // What the views show, to tell a change of the monitor that touches them.
    struct Shown {
        std::array<bool, 4> switches{};
        QStringList blocked;
        bool blocksLoaded = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;
    void follow(NetworkMonitor* monitor);
    void monitorChanged();

    QPointer<NetworkMonitor> net_;
    QMetaObject::Connection connection_;
    bool geek_ = false;
    Shown last_;
    Actions actions_;
};

} // namespace tavimo
