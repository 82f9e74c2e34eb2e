/*
 * Logs changes in the boost target, the loaded Ollama model and the heat state, and prepares the
 * server with tuned settings and a preloaded model. watch() compares each reading with what it
 * last logged, so a steady state adds no lines. tune() either applies settings or goes on to
 * preload(), not both in one pass. They share preloadedForRun_, which a preload attempt sets and a
 * stopped server or newly tuned settings clear.
 */
#include "app/OllamaWatch.h"

#include "app/AppModel.h"
#include "boost/AppKindLabel.h"
#include "boost/BoostVocabulary.h"
#include "models/Ollama.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {
constexpr double kGB = double(1ull << 30);
const QString kAutoTuned = QStringLiteral("ollamaAutoTuned");
} // namespace

QString gpuShareText(const OllamaModel& model) {
    // The clamp keeps odd sizes within 0 to 100 percent. After rounding, 0.986 counts as all on
    // the GPU and 0.004 as on the CPU.
    const double share =
        model.sizeBytes < 1 ? 0 : std::clamp(double(model.vramBytes) / double(model.sizeBytes), 0.0, 1.0);
    const long n = std::lround(share * 100);
    if (n > 98) return QStringLiteral("all on the GPU");
    if (n == 0) return QStringLiteral("on the CPU");
    return QString::number(n) + QStringLiteral("% on the GPU");
}

OllamaWatch::OllamaWatch(AppModel& hub, Ollama& ollama, Defaults& defaults, const Clock& clock)
    : hub_(hub), ollama_(ollama), defaults_(defaults), clock_(clock) {}

void OllamaWatch::watch() {
    if (const std::optional<ProcessSample> target = hub_.targetProcess()) {
        const QString name = hub_.displayName(*target);
        // The name is kept when the target goes away, so the same app coming back is not logged
        // again until another one was watched.
        if (lastLoggedTarget_ != name) {
            lastLoggedTarget_ = name;
            hub_.log(QStringLiteral("eye"), QStringLiteral("Watching ") + name + QStringLiteral(" (") +
                                                appKindLabel(BoostVocabulary::appKind(target->name)) +
                                                QStringLiteral(")"));
        }
    }

    const std::optional<OllamaModel> loaded = ollama_.loadedModel();
    const std::optional<QString> name = loaded ? std::optional(loaded->name) : std::nullopt;
    // If nothing is loaded now, the difference means lastModel_ holds a name, so it can be
    // dereferenced below. A switch from one model straight to another logs only the load.
    if (name != lastModel_) {
        if (!loaded) {
            hub_.log(QStringLiteral("brain.head.profile"),
                     QStringLiteral("Ollama unloaded ") + *lastModel_ + QStringLiteral(" and freed its memory"));
        } else {
            hub_.log(QStringLiteral("brain.head.profile"),
                     QStringLiteral("Ollama loaded %1 (%2 GB, %3)")
                         .arg(loaded->name, cFormat("%.1f", loaded->sizeBytes / kGB), gpuShareText(*loaded)));
        }
        lastModel_ = name;
    }

    const ThermalReading::State state = hub_.system().thermal.state;
    // One line per hot spell: moving between serious and critical stays silent, and any other
    // state arms the line again.
    if (state == ThermalReading::State::serious || state == ThermalReading::State::critical) {
        if (!loggedThrottling_) {
            loggedThrottling_ = true;
            hub_.log(QStringLiteral("thermometer.sun.fill"), QStringLiteral("macOS is slowing the Mac down to cool it"),
                     AppModel::Kind::warn);
        }
    } else {
        loggedThrottling_ = false;
    }
}

void OllamaWatch::tune() {
    if (lastCheck_.isValid() && clock_.secondsSince(lastCheck_) < 5) return;
    // Set before the early returns below, so a pass that stops early still uses up its 5 seconds.
    lastCheck_ = clock_.now();

    if (hub_.usesSharedGPUMemory()) hub_.setIdleMemoryHogs(hub_.findIdleMemoryHogs());
    else if (!hub_.idleMemoryHogs().empty()) hub_.setIdleMemoryHogs({});

    if (!hub_.autoBoostEnabled()) return;
    if (!ollama_.isRunning()) {
        preloadedForRun_ = false;
        return;
    }
    if (!ollama_.models().isEmpty() || !ollama_.settingsLoaded() || ollama_.isApplying() || ollama_.isMeasuring() ||
        ollama_.isPreloading())
        return;

    // The flag is saved before the settings are applied, so this happens once even if applying
    // fails or the settings return to default later. Settings that already differ from the default
    // are left alone.
    if (ollama_.appliedSettings().isDefault() && !defaults_.boolValue(kAutoTuned, false)) {
        defaults_.setValue(kAutoTuned, true);
        hub_.log(QStringLiteral("slider.horizontal.3"),
                 QStringLiteral("Tuned Ollama for speed: flash attention, smaller working memory, one model at a "
                                "time, kept loaded for an hour"),
                 AppModel::Kind::boost);
        // Lets a later pass preload under the new settings, once the server is no longer applying
        // them.
        preloadedForRun_ = false;
        OllamaSettings tuned;
        tuned.keepAlive = OllamaSettings::KeepAlive::hour;
        tuned.flashAttention = tuned.smallerCache = tuned.oneModelAtATime = true;
        tuned.contextLength = 0;
        ollama_.setSettings(tuned);
        ollama_.applySettings();
        return;
    }
    preload();
}

void OllamaWatch::preload() {
    const std::optional<QString>& model = ollama_.lastUsedModel();
    // Returning here does not use up the attempt, so a later pass tries again once the last model
    // and the installed sizes are known.
    if (preloadedForRun_ || !model || ollama_.installedSizes().isEmpty()) return;
    // Set before the checks below, so an unknown size, too little memory or a failed preload also
    // ends the attempts for this run.
    preloadedForRun_ = true;
    const qint64 size = ollama_.installedSizes().value(*model, 0);
    if (size <= 0) return;
    const double need = size / kGB;
    const double free = hub_.freeMemoryBytes() / kGB;
    // Asks for 20% headroom: a 5 GB model needs more than 6 GB free. With 5.5 GB free it is
    // skipped, although the log line then shows more free than needed.
    if (free > 1.2 * need) {
        hub_.log(QStringLiteral("tray.and.arrow.down"),
                 QStringLiteral("Preloading ") + *model + QStringLiteral(" into memory so the first answer starts right away"));
        const QString name = *model;
        // The answer can arrive after the hub is gone, so the callback holds a QPointer and its
        // own copy of the name.
        ollama_.preload(name, [hub = QPointer<AppModel>(&hub_), name](bool ok) {
            if (!ok && hub)
                hub->log(QStringLiteral("exclamationmark.circle"), QStringLiteral("Couldn't preload ") + name,
                         AppModel::Kind::warn);
        });
        return;
    }
    hub_.log(QStringLiteral("memorychip"),
             QStringLiteral("Didn't preload %1: it needs %2 GB and %3 GB of memory is free")
                 .arg(*model, cFormat("%.1f", need), cFormat("%.1f", free)));
}

} // namespace tavimo
