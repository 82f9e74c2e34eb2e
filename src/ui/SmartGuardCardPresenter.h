#pragma once

#include "boost/SmartGuard.h"
#include "ui/HubPresenter.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace tavimo {

// The Boost tab's smart-guard card: the protected music app, the memory forecast and
// the runaway apps with their three actions, and the quit awaiting confirmation.
// The rows act on the entries as the card last showed them.
class SmartGuardCardPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    // The guard to show; none: the hub's.
    Q_PROPERTY(QObject* guardian READ guardian WRITE setGuardian NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString protectionLine READ protectionLine NOTIFY changed)
    Q_PROPERTY(bool forecastShown READ forecastShown NOTIFY changed)
    Q_PROPERTY(QString forecastTitle READ forecastTitle NOTIFY changed)
    Q_PROPERTY(QString forecastDetail READ forecastDetail NOTIFY changed)
    Q_PROPERTY(QString forecastColour READ forecastColour NOTIFY changed)
    // "• " and one app each.
    Q_PROPERTY(QStringList topApps READ topApps NOTIFY changed)
    // [{pid, icon, title, reason, calmed}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool quitPending READ quitPending NOTIFY changed)
    Q_PROPERTY(QString quitTitle READ quitTitle NOTIFY changed)
public:
    using HubPresenter::HubPresenter;

    QObject* guardian() const;
    void setGuardian(QObject* guardian);
    QString summary() const;
    QString protectionLine() const;
    bool forecastShown() const;
    QString forecastTitle() const;
    QString forecastDetail() const;
    QString forecastColour() const;
    QStringList topApps() const;
    QVariantList rows() const;
    bool quitPending() const { return confirmQuit_.has_value(); }
    QString quitTitle() const;

    // "Calm down": background priority; the row turns calmed only when the system
    // took it and the entry is still listed as the card showed it.
    Q_INVOKABLE void calm(int pid);
    // "Quit": asks for confirmation first.
    Q_INVOKABLE void askQuit(int pid);
    // The confirmation's "Quit" and its cancel; both close it.
    Q_INVOKABLE void confirmQuit();
    Q_INVOKABLE void cancelQuit();
    // "It's fine".
    Q_INVOKABLE void ignoreToday(int pid);

protected:
    void hubChanged() override;

private:
    SmartGuard* source() const;
    void follow();
    // The entry of the row for `pid`, as last shown.
    std::optional<Runaway> shownEntry(int pid) const;

    QPointer<SmartGuard> guardian_;
    QPointer<SmartGuard> watched_;
    QMetaObject::Connection connection_;
    // The guard's list when the card last redrew.
    std::vector<Runaway> shown_;
    std::optional<Runaway> confirmQuit_;
};

} // namespace tavimo
