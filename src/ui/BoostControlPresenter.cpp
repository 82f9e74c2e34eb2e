/*
 * Supplies the boost button, the status line and the away controls, and passes their clicks on to
 * the hub. At each hub change the hub's state is gathered into one set of facts, from which the
 * text rules pick a single status line that is kept until the next change. The other getters ask
 * the hub at each call. The status button acts on the kept line, so a click does what the line on
 * show offers, and without a hub the commands do nothing.
 */
#include "ui/BoostControlPresenter.h"

#include "app/AppModel.h"
#include "platform/Clock.h"

namespace tavimo {

namespace bc = boost_control;

BoostControlPresenter::BoostControlPresenter(QObject* parent) : HubPresenter(parent) {}

void BoostControlPresenter::hubChanged() {
    // Cleared first, so that when the hub is gone no line from it stays on show.
    line_ = {};
    if (AppModel* m = hub()) {
        // The cap below is looked up by a string: a renamed property would still compile and would
        // read as 0.
        bc::Facts f;
        f.heatGuardActive = m->heatGuardActive();
        // The heat guard publishes its cap by name.
        f.heatCapPercent = m->property("heatCapPercent").toDouble();
        f.heatLimitC = m->effectiveHeatLimitC();
        // With no target the name keeps its default, and the text rules have to cope with that.
        if (const std::optional<ProcessSample> target = m->targetProcess()) f.targetName = m->displayName(*target);
        f.autoBoostPID = m->autoBoostPID();
        f.aiActive = m->aiActive();
        f.autoOffSecondsLeft = m->autoOffSecondsLeft();
        f.pendingPasswordUndo = m->pendingPasswordUndo();
        f.autoBoostPaused = m->autoBoostPaused();
        f.autoBoostEnabled = m->autoBoostEnabled();
        line_ = bc::statusLine(f);
    }
    // Comes after the new line is stored, because the view reads the getters again on this signal.
    // It is sent without a hub too, so the view drops the old line.
    emit changed();
}

bool BoostControlPresenter::awayMode() const { return hub() && hub()->awayMode(); }
bool BoostControlPresenter::statusShown() const { return line_.row != bc::Row::none; }
// Only the cooling line may run over more than one row.
bool BoostControlPresenter::statusWraps() const { return line_.row == bc::Row::cooling; }
QString BoostControlPresenter::statusIcon() const { return line_.icon; }
QString BoostControlPresenter::statusText() const { return line_.text; }
QString BoostControlPresenter::statusHelp() const { return line_.help; }
QString BoostControlPresenter::statusColour() const { return line_.colour; }
QString BoostControlPresenter::statusTrailing() const { return line_.trailing; }
QString BoostControlPresenter::statusTrailingHelp() const { return line_.trailingHelp; }
QString BoostControlPresenter::statusButton() const { return line_.button; }
QString BoostControlPresenter::statusButtonHelp() const { return line_.buttonHelp; }
bool BoostControlPresenter::statusButtonGeekOnly() const { return line_.buttonGeekOnly; }

// Title, icon and help all follow this one answer, so the button cannot show the words of one
// state with the icon of the other.
bool BoostControlPresenter::buttonOn() const { return hub() && hub()->isBusy(); }
QString BoostControlPresenter::buttonTitle() const { return bc::buttonTitle(buttonOn()); }
QString BoostControlPresenter::buttonIcon() const { return bc::buttonIcon(buttonOn()); }
QString BoostControlPresenter::buttonHelp() const { return bc::buttonHelp(buttonOn()); }
// While a boost is applied or undone the buttons wait for it: a click then would be refused.
bool BoostControlPresenter::buttonEnabled() const {
    return !boostWorking() && bc::buttonEnabled(buttonOn(), hasTargetOrLastApp());
}
// Unlike the boost button, this one asks for an app whether or not a boost is on.
bool BoostControlPresenter::awayButtonEnabled() const { return !boostWorking() && hasTargetOrLastApp(); }

bool BoostControlPresenter::boostWorking() const { return hub() && hub()->boostWorking(); }

bool BoostControlPresenter::hasTargetOrLastApp() const {
    // Either one is enough: a current target, or the app the user was last in.
    return hub() && (hub()->aiTargetPID() || hub()->lastUserAppPID());
}

QString BoostControlPresenter::awayName() const {
    if (!hub()) return {};
    const std::optional<ProcessSample> target = hub()->targetProcess();
    // "App" stands in when there is a hub but no target; without a hub the name is empty.
    return target ? hub()->displayName(*target) : QStringLiteral("App");
}

QString BoostControlPresenter::shareText() const { return hub() ? bc::shareText(hub()->targetCPUPercent()) : QString(); }
double BoostControlPresenter::barValue() const { return hub() ? bc::barValue(hub()->targetCPUPercent()) : 0; }

QString BoostControlPresenter::everythingElseText() const {
    // Needs both numbers: the CPU use of the whole system and the target's share.
    return hub() ? bc::everythingElseText(hub()->system().cpuPercent, hub()->targetCPUPercent()) : QString();
}

bool BoostControlPresenter::awayTimerShown() const { return hub() && hub()->awayStarted().has_value(); }
bool BoostControlPresenter::notifyWhenDone() const { return hub() && hub()->awayNotifyWhenDone(); }
bool BoostControlPresenter::sleepWhenDone() const { return hub() && hub()->awaySleepWhenDone(); }

QString BoostControlPresenter::awayTimer() const {
    // This guard covers both a missing hub and a missing start time, so the dereference below has
    // a value.
    if (!awayTimerShown()) return {};
    // Milliseconds to seconds with the fraction kept: 125500 ms becomes 125.5 s.
    return timerText(hub()->awayStarted()->msecsTo(hub()->clock().now()) / 1000.0);
}

void BoostControlPresenter::pressBoost() {
    if (!hub()) return;
    // Turning off is tested first and does not ask buttonEnabled, so a press while busy reaches
    // the hub even while a boost is being applied. Only starting a new boost has to pass that
    // check.
    if (hub()->isBusy())
        hub()->turnBoostOff();
    else if (buttonEnabled())
        hub()->boostNow();
}

void BoostControlPresenter::startAway() {
    // Checked again at the click, since the state may have changed after the view last read
    // whether the button is enabled.
    if (awayButtonEnabled()) hub()->startAwayMode();
}

// Stop stays pressable while the boost lane works: its release and undo queue behind the
// work already handed in and give back what that work holds, so a stop is never refused.
void BoostControlPresenter::stopAway() {
    if (hub()) hub()->endAwayMode(false);
}

void BoostControlPresenter::pressStatusButton() {
    AppModel* m = hub();
    if (!m) return;
    // Three rows have an action here; a press on any other row does nothing.
    switch (line_.row) {
    // Calls the hub directly: pressBoost would turn the boost off if the hub were busy.
    case bc::Row::autopilot: m->boostNow(); break;
    case bc::Row::undo: m->undoAll(); break;
    case bc::Row::paused:
        // Resuming lifts two things, the single app held back and the pause itself. The app goes
        // first, so it is already cleared when the pause ends.
        m->setAutoSuppressedPID(std::nullopt);
        m->setAutoBoostPaused(false);
        break;
    default: break;
    }
}

void BoostControlPresenter::setNotifyWhenDone(bool on) {
    // The choice is kept in the hub and read back from there; this setter sends no signal of its
    // own.
    if (hub()) hub()->setAwayNotifyWhenDone(on);
}

void BoostControlPresenter::setSleepWhenDone(bool on) {
    if (hub()) hub()->setAwaySleepWhenDone(on);
}

} // namespace tavimo
