#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace tavimo {

class KeyedListModel;
class NetworkMonitor;
struct NetApp;

// The Network tab: the machine's rates, one row per app using the network and, in
// Geek mode, each opened app's connections with Block or Unblock of one address. Its
// rows are list models updated in place by app and connection id. It also tells the
// monitor when the tab is on screen, which sets the sampling cadence.
class NetworkPanelPresenter : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The monitor shown; none: the shared one.
    Q_PROPERTY(QObject* net READ netObject WRITE setNet NOTIFY changed)
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    Q_PROPERTY(QString downText READ downText NOTIFY changed)
    Q_PROPERTY(QString upText READ upText NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // Rows {appId, name, pid, iconSource ("" for the gear), isNew, downText, upText, tip,
    // expanded, disclosureTip, disclosureLabel, details (Geek and expanded), summary,
    // emptyText ("" while it has connections), connections (a list model, or null)}.
    Q_PROPERTY(QObject* apps READ appsObject CONSTANT)

public:
    // What the tab's buttons do; left empty, the shared inspector window and rule book.
    struct Actions {
        std::function<void(const QString& appID)> openInspector;
        std::function<void(const QString& address)> block;
        std::function<void(const QString& address)> unblock;
    };

    explicit NetworkPanelPresenter(QObject* parent = nullptr);
    ~NetworkPanelPresenter() override;

    void setActions(Actions actions) { actions_ = std::move(actions); }

    // None until one is set or the view is complete (then the shared one).
    NetworkMonitor* net() const;
    QObject* netObject() const;
    void setNet(QObject* net);
    bool geek() const { return geek_; }
    void setGeek(bool geek);
    QString downText() const;
    QString upText() const;
    bool empty() const;
    static QString emptyText();
    KeyedListModel& apps() const { return *apps_; }
    QObject* appsObject() const;
    // The connection rows of an app: {connId, remoteIP, title, detail, blocked,
    // buttonTitle, buttonTip}; none while its details are not shown.
    KeyedListModel* connections(const QString& appID) const;

    // The tab came on screen or left it.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // The disclosure button.
    Q_INVOKABLE void toggleExpanded(const QString& appID);
    bool isExpanded(const QString& appID) const { return expanded_.count(appID) > 0; }
    // The row button: the inspector opens on the app in Geek mode; nothing in Simple mode.
    Q_INVOKABLE void activate(const QString& appID);
    // A connection row's button.
    Q_INVOKABLE void block(const QString& address);
    Q_INVOKABLE void unblock(const QString& address);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    void follow(NetworkMonitor* monitor);
    void rebuild();
    QString iconSource(const NetApp& app);

    QPointer<NetworkMonitor> net_;
    QMetaObject::Connection connection_;
    bool geek_ = false;
    bool shown_ = false;
    Actions actions_;
    std::unique_ptr<KeyedListModel> apps_;
    std::set<QString> expanded_;
    std::map<QString, std::unique_ptr<KeyedListModel>> connectionModels_;
    // Icon addresses by app id and pid: looking one up reads the app's icon file.
    std::map<std::pair<QString, std::int32_t>, QString> icons_;
};

} // namespace tavimo
