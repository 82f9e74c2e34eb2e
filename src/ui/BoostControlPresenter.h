#pragma once

#include "ui/BoostControlText.h"
#include "ui/HubPresenter.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavimo {

// The block pinned under the Boost tab: the status line, the Boost button and the
// away button, or the away card while away mode runs.
class BoostControlPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool awayMode READ awayMode NOTIFY changed)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(bool statusWraps READ statusWraps NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusHelp READ statusHelp NOTIFY changed)
    Q_PROPERTY(QString statusColour READ statusColour NOTIFY changed)
    Q_PROPERTY(QString statusTrailing READ statusTrailing NOTIFY changed)
    Q_PROPERTY(QString statusTrailingHelp READ statusTrailingHelp NOTIFY changed)
    Q_PROPERTY(QString statusButton READ statusButton NOTIFY changed)
    Q_PROPERTY(QString statusButtonHelp READ statusButtonHelp NOTIFY changed)
    Q_PROPERTY(bool statusButtonGeekOnly READ statusButtonGeekOnly NOTIFY changed)
    Q_PROPERTY(bool buttonOn READ buttonOn NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY changed)
    Q_PROPERTY(QString buttonHelp READ buttonHelp NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool awayButtonEnabled READ awayButtonEnabled NOTIFY changed)
    Q_PROPERTY(QString awayName READ awayName NOTIFY changed)
    Q_PROPERTY(QString shareText READ shareText NOTIFY changed)
    Q_PROPERTY(double barValue READ barValue NOTIFY changed)
    Q_PROPERTY(QString everythingElseText READ everythingElseText NOTIFY changed)
    Q_PROPERTY(bool awayTimerShown READ awayTimerShown NOTIFY changed)
    Q_PROPERTY(bool notifyWhenDone READ notifyWhenDone NOTIFY changed)
    Q_PROPERTY(bool sleepWhenDone READ sleepWhenDone NOTIFY changed)
public:
    explicit BoostControlPresenter(QObject* parent = nullptr);

    bool awayMode() const;
    bool statusShown() const;
    bool statusWraps() const;
    QString statusIcon() const;
    QString statusText() const;
    QString statusHelp() const;
    QString statusColour() const;
    QString statusTrailing() const;
    QString statusTrailingHelp() const;
    QString statusButton() const;
    QString statusButtonHelp() const;
    bool statusButtonGeekOnly() const;
    bool buttonOn() const;
    QString buttonTitle() const;
    QString buttonIcon() const;
    QString buttonHelp() const;
    bool buttonEnabled() const;
    bool awayButtonEnabled() const;
    QString awayName() const;
    QString shareText() const;
    double barValue() const;
    QString everythingElseText() const;
    bool awayTimerShown() const;
    bool notifyWhenDone() const;
    bool sleepWhenDone() const;

    // The away card's timer now; the view asks again every second.
    Q_INVOKABLE QString awayTimer() const;
    // The Boost button: off when anything is boosted, else a full boost.
    Q_INVOKABLE void pressBoost();
    Q_INVOKABLE void startAway();
    Q_INVOKABLE void stopAway();
    // The status line's button: "Full boost", "Undo" or "Resume".
    Q_INVOKABLE void pressStatusButton();
    Q_INVOKABLE void setNotifyWhenDone(bool on);
    Q_INVOKABLE void setSleepWhenDone(bool on);

protected:
    void hubChanged() override;

private:
    bool hasTargetOrLastApp() const;
    bool boostWorking() const;

    // The status line, worked out once per change of the hub.
    boost_control::StatusLine line_;
};

} // namespace tavimo
