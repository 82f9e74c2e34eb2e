#pragma once

#include <QObject>
#include <memory>

namespace tavimo {

class ScreenWatch;

// Whether anybody is looking: screen saver running, displays asleep, login session
// switched out. The flags follow the platform's start/stop notices alone; nothing
// asks for the current state, so all three read false until a notice arrives.
class ScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool screenSaverRunning READ screenSaverRunning NOTIFY changed)
    Q_PROPERTY(bool displaysAsleep READ displaysAsleep NOTIFY changed)
    Q_PROPERTY(bool sessionInactive READ sessionInactive NOTIFY changed)
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY changed)
public:
    // A state fed by the caller's notices (tests); `shared()` feeds the real one.
    explicit ScreenState(QObject* parent = nullptr);
    ~ScreenState() override;

    // The one instance of the run; creating it registers the platform's observers.
    static ScreenState& shared();

    bool screenSaverRunning() const { return screenSaverRunning_; }
    bool displaysAsleep() const { return displaysAsleep_; }
    bool sessionInactive() const { return sessionInactive_; }
    // The screen counts as idle when any flag holds.
    bool isIdle() const { return screenSaverRunning_ || displaysAsleep_ || sessionInactive_; }

    // The six notices.
    void screenSaverDidStart() { set(screenSaverRunning_, true); }
    void screenSaverDidStop() { set(screenSaverRunning_, false); }
    void screensDidSleep() { set(displaysAsleep_, true); }
    void screensDidWake() { set(displaysAsleep_, false); }
    void sessionDidResignActive() { set(sessionInactive_, true); }
    void sessionDidBecomeActive() { set(sessionInactive_, false); }

signals:
    void changed();

private:
    void set(bool& flag, bool value);

    bool screenSaverRunning_ = false;
    bool displaysAsleep_ = false;
    bool sessionInactive_ = false;
    std::unique_ptr<ScreenWatch> watch_;
};

} // namespace tavimo
