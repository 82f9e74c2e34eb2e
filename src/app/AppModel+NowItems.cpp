// The Autopilot card's "Now" lines: what the app does for the user at this moment.
#include "app/AppModel.h"

#include "app/ActivityText.h"
#include "app/AwayMode.h"
#include "app/Autopilot.h"
#include "app/OllamaWatch.h"
#include "boost/AIOptimizer.h"
#include "models/Ollama.h"
#include "platform/DesktopTerms.h"

#include <algorithm>
#include <cmath>

namespace tavimo {

// Rebuilds the whole list from the hub's current state on each call, in the order of the add calls
// below. The ids are fixed words, so a line keeps its id while its text changes, such as the
// seconds of a countdown.
std::vector<NowItem> AppModel::nowItems() const {
    std::vector<NowItem> items;
    const auto add = [&](const char* id, const QString& icon, const QString& text) {
        items.push_back(NowItem{QString::fromLatin1(id), icon, text});
    };
    // The target's name, or "the app" when there is no target or it is missing from the last
    // sample.
    const QString app = targetName();
    // The optimizers are the boost lane's alone while it works.
    const AIOptimizer* boosting = boostWorking()   ? nullptr
                                  : autoBoostPID_ ? autoOptimizer_.get()
                                  : aiActive_     ? optimizer_.get()
                                                  : nullptr;

    // At most one of these three modes is named, with Away mode ahead of the full boost and the
    // full boost ahead of Autopilot's.
    if (awayMode_) {
        add("away", QStringLiteral("figure.walk"),
            QStringLiteral("Away mode: ") + app +
                (away_->holdsOthers() ? QStringLiteral(" gets about 90% of the Mac")
                                      : QStringLiteral(" runs until it's done")));
    } else if (aiActive_) {
        add("boost", QStringLiteral("bolt.fill"), QStringLiteral("Full boost on for ") + app);
        // The countdown line is there only while autoOffSecondsLeft has a value, so it goes away
        // when the countdown is called off.
        if (const std::optional<int> left = autoOffSecondsLeft())
            add("idleoff", QStringLiteral("timer"),
                QStringLiteral("Nothing heavy running – Boost turns off in ") + QString::number(*left) +
                    QStringLiteral(" s"));
    } else if (autoBoostPID_) {
        add("auto", QStringLiteral("bolt.fill"),
            QStringLiteral("Boosting ") + autopilot_->appName() + QStringLiteral(" – it's working hard"));
    }
    if (bottleneck_)
        add("limit", bottleneck::icon(*bottleneck_),
            QStringLiteral("Limited by ") + bottleneck::resource(*bottleneck_) + QStringLiteral(": ") +
                bottleneck::remedy(*bottleneck_, DesktopTerms::system().appleHelpers));
    // The cap is cut to a whole number, so 74.9 reads 74%.
    if (heatGuardActive_)
        add("heat", QStringLiteral("thermometer.sun.fill"),
            QStringLiteral("Cooling down: holding ") + app + QStringLiteral(" to ") +
                QString::number(static_cast<long long>(std::trunc(heatCapPercent_))) + QStringLiteral("%"));
    // Null while the boost lane works, so the priority, held, paused and awake lines drop out for
    // that time and the optimizer's lists are not read while they change.
    if (boosting) {
        // Apps that quit since the boost began drop out of the lines.
        const auto running = [this](std::int32_t pid) {
            // Looks the process id up in the last sample, so an app that quit since then stays in
            // the line until the next tick.
            return std::any_of(processes_.begin(), processes_.end(), [&](const ProcessSample& s) { return s.pid == pid; });
        };
        // The maps are keyed by process id, and sortedNames merges equal names: three held
        // processes called "Helper" give one name in the line.
        const QStringList held = sortedNames(boosting->heldBackNames, running);
        const QStringList paused = sortedNames(boosting->pausedHelperNames, running);
        if (!boosting->boostedPIDs.empty())
            add("priority", QStringLiteral("arrow.up.circle"), app + QStringLiteral(" gets the CPU first"));
        if (!held.isEmpty()) add("held", QStringLiteral("tortoise"), QStringLiteral("Holding back ") + joinedNames(held));
        if (!paused.isEmpty()) add("paused", QStringLiteral("pause.circle"), QStringLiteral("Paused ") + joinedNames(paused));
        if (boosting->caffeinate) add("awake", QStringLiteral("moon.zzz"), QStringLiteral("Keeping the Mac awake"));
    }
    // Away mode keeps its own count of held apps, apart from the optimizers' lists above, so it
    // gets a line of its own without names.
    if (awayMode_ && away_->heldCount() > 0)
        add("awayheld", QStringLiteral("tortoise"),
            QString::number(away_->heldCount()) + QStringLiteral(" other apps in background mode"));
    // The last used model stands for the one being loaded; without one the line says "the model".
    if (ollama_.isPreloading())
        add("preload", QStringLiteral("tray.and.arrow.down"),
            QStringLiteral("Preloading ") + ollama_.lastUsedModel().value_or(QStringLiteral("the model")) +
                QStringLiteral(" into memory"));
    if (const std::optional<OllamaModel> model = ollama_.loadedModel())
        add("ollama", QStringLiteral("brain.head.profile"),
            QStringLiteral("Ollama: ") + model->name + QStringLiteral(" running ") + gpuShareText(*model));
    return items;
}

} // namespace tavimo
