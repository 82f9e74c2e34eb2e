#pragma once

#include "ui/network/InspectorFollower.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavimo {

class KeyedListModel;
class NetworkInspectorModel;
struct NetApp;

// The inspector's left column: its list as one flat list of rows (apps, their domains
// and servers, or domain and country groups with their apps), each with its kind and
// indent and a key that stays while the row does, so a sample updates rows in place;
// the clicks that choose what the other panes show; the status line's rates.
class InspectorListPresenter : public InspectorFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    Q_PROPERTY(QString upText READ upText NOTIFY changed)
    Q_PROPERTY(QString downText READ downText NOTIFY changed)
    // The traffic chart's key: the inspected app's id, "*" for the whole machine.
    Q_PROPERTY(QString chartKey READ chartKey NOTIFY changed)
public:
    // What the column's commands reach; none: the shared rule book and rules window.
    struct Actions {
        std::function<void(const QString& domain)> blockDomain;
        std::function<void()> showRules;
    };

    explicit InspectorListPresenter(QObject* parent = nullptr);
    ~InspectorListPresenter() override;

    void setActions(Actions actions) { actions_ = std::move(actions); }

    KeyedListModel& rows() const { return *rows_; }
    QObject* rowsObject() const;
    QString upText() const;
    QString downText() const;
    QString chartKey() const;

    // Inspects the app and closes what was open below it (also when it was inspected).
    Q_INVOKABLE void clickApp(const QString& appID);
    // Opens or closes the domain, selects it and drops the server.
    Q_INVOKABLE void clickDomain(const QString& name);
    // Selects the server; the domain stays.
    Q_INVOKABLE void clickServer(const QString& address);
    // Opens or closes a domain or country group.
    Q_INVOKABLE void clickGroup(const QString& name);
    Q_INVOKABLE QStringList domainMenu(const QString& name) const;
    // Runs the menu item at `index` of `domainMenu(name)`.
    Q_INVOKABLE void domainMenuChosen(const QString& name, int index);
    Q_INVOKABLE void showRules();

signals:
    void changed();

private:
    void refresh() override;
    QString iconSource(const NetApp& app);

    std::unique_ptr<KeyedListModel> rows_;
    Actions actions_;
    // Icons by app id and process id, looked up once.
    std::map<std::pair<QString, int>, QString> icons_;
};

} // namespace tavimo
