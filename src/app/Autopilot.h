#pragma once

#include "boost/AIOptions.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <cstdint>
#include <optional>
#include <utility>

namespace tavimo {

class AIOptimizer;
class AppModel;
class Clock;
class MacLearning;
class Routines;
class ScreenState;
class SmartGuard;
namespace test {
struct AppModelAccess;
}

// Boosts the target by itself, without a password, once it has been busy for its
// delay, and lets go when it goes quiet, quits, or something more important runs.
// Only the three switches that need no password take part. While it boosts an app,
// a change of those switches or of the heat limit is remembered for that app and
// the user's own values come back when the boost ends. Whether it is on and which
// pid it boosts live in the hub.
class Autopilot {
public:
    using PID = std::int32_t;
    struct Services {
        AIOptimizer* optimizer = nullptr;
        MacLearning* learning = nullptr;
        Routines* routines = nullptr;
        const SmartGuard* guard = nullptr;
        const ScreenState* screen = nullptr;
    };

    Autopilot(AppModel& hub, Services services, const Clock& clock);

    // The tick's step, right after workload detection.
    void run();
    // Boosts the target on the hub's boost lane; `pid` becomes the boosted pid once it is done.
    void start(PID pid);
    // Ends the boost on the boost lane (safe when none runs); `message` is logged when one
    // ran, and then `then` runs.
    void stop(const std::optional<QString>& message, std::function<void()> then = {});
    // The Autopilot switch.
    void setEnabled(bool on);
    // How long the target must stay busy before it is boosted.
    double boostDelay() const;
    // The user's `lowerOthers`, `keepAwake` and `pauseHelpers`; the other switches off.
    AIOptions options() const;
    // Applies the settings remembered for `app`; false when there are none.
    bool applyLearnedSettings(const QString& app);
    // Puts back the user's values of the three switches and the heat limit.
    void restoreUsualSettings();
    // The switches or the heat limit changed; the arguments are their values before.
    void settingsChanged(const AIOptions& before, double heatBefore);
    // The card's Forget for the app stored under `key`.
    void forgetSettings(const QString& key, const QString& name);
    // The name of the app of the current or last boost.
    const QString& appName() const { return name_; }

private:
    friend struct test::AppModelAccess;

    // Restores and boosts again with the current switches, showing nothing.
    void redoBoost();
    // The boost of `pid` under `name` runs; `learned`: its remembered settings are in force.
    void started(PID pid, const QString& name, bool learned);
    // The boost is undone: the hub's state and the line that says so.
    void stopped(const std::optional<QString>& message);
    void letGo();
    // The app whose boost the user's switches belong to now; none while no boost is handed in.
    std::optional<QString> switchesApp() const;

    AppModel& hub_;
    AIOptimizer& optimizer_;
    MacLearning& learning_;
    Routines& routines_;
    const SmartGuard& guard_;
    const ScreenState& screen_;
    const Clock& clock_;

    QString name_ = QStringLiteral("The app");
    // The app of the boost handed in last, from its hand-in to the hand-in of its end. A
    // switch turned in between, while the boost waits on the lane, runs or waits for its
    // answer, is that boost's, as it is once the boost is on record: the lane runs the
    // boost, the redo and the end in the order they were handed in.
    std::optional<QString> boosting_;
    std::optional<QDateTime> busySince_;
    std::optional<QDateTime> idleSince_;
    // The user's own switches and heat limit while an app's remembered ones are in force.
    std::optional<std::pair<AIOptions, double>> usualSettings_;
};

} // namespace tavimo
