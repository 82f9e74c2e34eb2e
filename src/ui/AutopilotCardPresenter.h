#pragma once

#include "ui/HubPresenter.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavimo {

class LoginItem;
class MacLearning;

// The Autopilot card: what Autopilot does now, today's numbers, the start-up and
// per-app learning and the activity log, and the three learning commands. The
// learner is not observable, so it is read afresh at each change of the hub.
class AutopilotCardPresenter : public HubPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool geek READ geek WRITE setGeek NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusColour READ statusColour NOTIFY changed)
    Q_PROPERTY(bool timerShown READ timerShown NOTIFY changed)
    // [{id, icon, text, heat}]
    Q_PROPERTY(QVariantList nowRows READ nowRows NOTIFY changed)
    Q_PROPERTY(QString idleLine READ idleLine NOTIFY changed)
    Q_PROPERTY(QString todayLine READ todayLine NOTIFY changed)
    Q_PROPERTY(bool restartShown READ restartShown NOTIFY changed)
    Q_PROPERTY(int restartKind READ restartKind NOTIFY changed)  // 0 none, 1 watching, 2 ready, 3 learns
    Q_PROPERTY(QString restartIcon READ restartIcon NOTIFY changed)
    Q_PROPERTY(QString restartText READ restartText NOTIFY changed)
    Q_PROPERTY(QString restartTail READ restartTail NOTIFY changed)
    Q_PROPERTY(QString restartTailColour READ restartTailColour NOTIFY changed)
    Q_PROPERTY(bool chartShown READ chartShown NOTIFY changed)
    Q_PROPERTY(QVariantList chartValues READ chartValues NOTIFY changed)
    Q_PROPERTY(QString chartCaption READ chartCaption NOTIFY changed)
    Q_PROPERTY(QString calmsText READ calmsText NOTIFY changed)
    Q_PROPERTY(bool nudgeShown READ nudgeShown NOTIFY changed)
    // [{id, name, text, prefs, line}] (line: styled text), three in Simple mode, eight in Geek mode.
    Q_PROPERTY(QVariantList learnedRows READ learnedRows NOTIFY changed)
    Q_PROPERTY(bool forgetShown READ forgetShown NOTIFY changed)
    Q_PROPERTY(int activityCount READ activityCount NOTIFY changed)
    // [{id, time, icon, text, kind}], the newest 15.
    Q_PROPERTY(QVariantList activityRows READ activityRows NOTIFY changed)
public:
    // What the card reads and changes besides the hub.
    struct Services {
        MacLearning* learning = nullptr;
        LoginItem* loginItem = nullptr;
        std::function<std::optional<QString>(bool)> openAtLogin;
    };
    explicit AutopilotCardPresenter(QObject* parent = nullptr);
    AutopilotCardPresenter(Services services, QObject* parent = nullptr);

    bool geek() const { return geek_; }
    void setGeek(bool on);
    QString statusText() const;
    QString statusColour() const;
    bool timerShown() const;
    QVariantList nowRows() const;
    QString idleLine() const;
    QString todayLine() const;
    bool restartShown() const;
    int restartKind() const;
    QString restartIcon() const;
    QString restartText() const;
    QString restartTail() const;
    QString restartTailColour() const;
    bool chartShown() const;
    QVariantList chartValues() const;
    QString chartCaption() const;
    QString calmsText() const;
    bool nudgeShown() const;
    QVariantList learnedRows() const;
    bool forgetShown() const;
    int activityCount() const;
    QVariantList activityRows() const;

    // The badge's timer since the busy period began; the view asks every second.
    Q_INVOKABLE QString timer() const;
    // "Turn on": Open at login, its outcome in the panel's message line.
    Q_INVOKABLE void turnOnOpenAtLogin();
    // "Use my usual settings" of one learned app.
    Q_INVOKABLE void useUsualSettings(const QString& appKey, const QString& name);
    // "Forget": everything learned goes, and the log says so.
    Q_INVOKABLE void forgetEverything();

private:
    Services services_;
    bool geek_ = false;
};

} // namespace tavimo
