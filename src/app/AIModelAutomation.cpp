/*
 * Unloads idle Ollama models when another app or the system needs the memory, and picks a chat
 * length that fits the memory budget when none is loaded. Everything starts from manage(), which
 * first updates the times of last use, server start and model loading, then hands over to
 * unloadIdle() or chooseChatLength(). Both rely on those times, so they must run after that
 * bookkeeping. What they do is reported through act().
 */
#include "app/AIModelAutomation.h"

#include "app/AppModel.h"
#include "models/ModelFit.h"
#include "models/Ollama.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tavimo {

namespace {
constexpr double kGB = double(1ull << 30);
const QString kAutoContextDone = QStringLiteral("autoContextDone");
// Ascending, which chatLength() relies on; 0 stands for the server's default length and is costed
// as 4096 tokens.
constexpr int kLengths[] = {0, 8192, 16384, 32768, 65536, 131072};
constexpr int kLongestChosen = 32768;

bool isOllamaProcess(const QString& name) { return name.toLower().startsWith(QLatin1String("ollama")); }
} // namespace

// lastBusy_ starts at the current time, so the idle waits count from construction. The last
// automatic choice is read back from the defaults, so it still holds after a restart.
AIModelAutomation::AIModelAutomation(AppModel& hub, Ollama& ollama, Defaults& defaults, const Clock& clock)
    : hub_(hub),
      ollama_(ollama),
      defaults_(defaults),
      clock_(clock),
      lastBusy_(clock.now()),
      autoContextDone_(defaults.value(kAutoContextDone).toString()) {}

// Weights, a fixed 0.6 and a context part that grows with tokens. For 8 billion parameters the
// power term is 1, so 8192 tokens add 1.0: a 4.7 GB model needs 6.3 GB, or 5.8 with a cache factor
// of 0.5.
double AIModelAutomation::needGB(double sizeGB, double paramsB, int tokens, double cacheFactor) {
    const double p = std::max(paramsB, 0.5);
    return sizeGB + 0.6 + 0.125 * std::pow(p * 0.125, 0.6) * tokens / 1024 * cacheFactor;
}

// The need grows with the length, so the last one that fits is the longest. With the 4.7 GB model
// above and a budget of 7.5, 16384 needs 7.3 and fits, 32768 needs 9.3 and does not. The result is
// also 0 when nothing fits.
int AIModelAutomation::chatLength(double sizeGB, double paramsB, double cacheFactor, double budgetGB) {
    int chosen = 0;
    for (const int length : kLengths) {
        if (length > kLongestChosen) continue;
        if (budgetGB >= needGB(sizeGB, paramsB, length == 0 ? 4096 : length, cacheFactor)) chosen = length;
    }
    return chosen;
}

void AIModelAutomation::manage() {
    if (lastCheck_.isValid() && clock_.secondsSince(lastCheck_) < 5) return;
    const QDateTime now = clock_.now();
    lastCheck_ = now;
    if (!ollama_.isRunning()) {
        runningSince_.reset();
        return;
    }
    if (!runningSince_) runningSince_ = now;

    double serverPercent = 0;
    for (const ProcessSample& s : hub_.processes())
        if (isOllamaProcess(s.name)) serverPercent += s.cpuPercentOfMac;
    // The percentage is of the whole machine, so it is turned into cores: 5% of 8 cores is 0.4 and
    // counts as busy.
    if (hub_.coreCount() * serverPercent / 100 >= 0.3 || ollama_.isMeasuring() || ollama_.isPreloading())
        lastBusy_ = now;

    for (const OllamaModel& m : ollama_.models())
        if (!loadedSince_.contains(m.name)) loadedSince_.insert(m.name, now);
    // Forgetting models that are gone makes a reloaded one start a new waiting time.
    for (auto it = loadedSince_.begin(); it != loadedSince_.end();) {
        const bool loaded = std::any_of(ollama_.models().begin(), ollama_.models().end(),
                                        [&](const OllamaModel& m) { return m.name == it.key(); });
        it = loaded ? std::next(it) : loadedSince_.erase(it);
    }

    // Checked only after the bookkeeping, so the times are already right when boosting is switched
    // on.
    if (!hub_.autoBoostEnabled() || !ollama_.settingsLoaded() || ollama_.isApplying()) return;
    if (!ollama_.models().isEmpty()) unloadIdle();
    else chooseChatLength();
}

void AIModelAutomation::unloadIdle() {
    if (clock_.secondsSince(lastBusy_) < 60) return;
    std::optional<QString> busyApp;
    if (const std::optional<ProcessSample> target = hub_.targetProcess(); target && !isOllamaProcess(target->name)) {
        const std::optional<double> gpu = hub_.targetGPUPercent().second;
        if (hub_.coreCount() * hub_.targetCPUPercent() / 100 >= hub_.effectiveProfile().busyCores || (gpu && *gpu >= 30))
            busyApp = hub_.displayName(*target);
    }
    // Without a busy app, only memory pressure of at least 2 justifies unloading.
    if (!busyApp && hub_.system().memoryPressure < 2) return;

    const QList<OllamaModel> models = ollama_.models();
    for (const OllamaModel& m : models) {
        const auto since = loadedSince_.constFind(m.name);
        if (since == loadedSince_.constEnd() || clock_.secondsSince(*since) < 60) continue;
        // A keep_alive of 0 asks Ollama to drop the model at once. The QPointer keeps the reply
        // from touching a client that has been destroyed.
        ollama_.generate(QJsonObject{{QStringLiteral("model"), m.name}, {QStringLiteral("keep_alive"), 0}},
                         [client = QPointer<Ollama>(&ollama_)](bool) {
                             if (client) client->pollLoaded();
                         },
                         30);
        const QString size = cFormat("%.1f", m.sizeBytes / kGB);
        act(QStringLiteral("tray.and.arrow.up"),
            busyApp ? QStringLiteral("Unloaded %1 (not in use) so %2 gets its %3 GB of memory").arg(m.name, *busyApp, size)
                    : QStringLiteral("Memory is tight – unloaded %1 (not in use), freeing %2 GB").arg(m.name, size));
    }
}

void AIModelAutomation::chooseChatLength() {
    if (clock_.secondsSince(lastBusy_) < 30 || !runningSince_ || clock_.secondsSince(*runningSince_) < 30) return;
    const std::optional<QString>& model = ollama_.lastUsedModel();
    if (!model) return;
    const auto size = ollama_.installedSizes().constFind(*model);
    if (size == ollama_.installedSizes().constEnd() || *size < 1) return;
    const double sizeGB = *size / kGB;

    const auto params = ollama_.installedParams().constFind(*model);
    const auto quant = ollama_.installedQuant().constFind(*model);
    // Without a known parameter count, it is estimated from the file size: 4.5e9 bytes at 4.5 bits
    // per weight give 8 billion.
    const double paramsB = params != ollama_.installedParams().constEnd()
                               ? *params
                               : double(*size) * 8 /
                                     bitsPerWeight(quant != ollama_.installedQuant().constEnd() ? std::optional(*quant)
                                                                                                 : std::nullopt) /
                                     1e9;
    const OllamaSettings applied = ollama_.appliedSettings();
    const double cacheFactor = applied.smallerCache ? 0.5 : 1.0;
    const double budget = hub_.modelBudgetGB();
    const int length = chatLength(sizeGB, paramsB, cacheFactor, budget * 0.95);

    // Model, length and whole GB of budget identify a choice, such as "m|16384|7" for a budget of
    // 7.9. The same choice is not applied twice in a row, so a length the user sets afterwards
    // stays until one of the three changes.
    const QString key = *model + QLatin1Char('|') + QString::number(length) + QLatin1Char('|') +
                        QString::number(static_cast<long long>(std::trunc(budget)));
    if (length == applied.contextLength || key == autoContextDone_) return;
    autoContextDone_ = key;
    defaults_.setValue(kAutoContextDone, key);

    // Starts from the applied settings so that only the chat length changes.
    OllamaSettings settings = applied;
    settings.contextLength = length;
    ollama_.setSettings(settings);
    ollama_.applySettings();

    const QString place = hub_.hardware().isAppleSilicon ? QStringLiteral("fully on the GPU") : QStringLiteral("in memory");
    act(QStringLiteral("text.alignleft"),
        length > 0 ? QStringLiteral("Set Ollama's chat length to %1K – the longest that keeps %2 %3")
                         .arg(QString::number(length / 1024), *model, place)
                   : QStringLiteral("Set Ollama's chat length to the default (4K) so %1 stays %2").arg(*model, place));
}

void AIModelAutomation::act(const QString& icon, const QString& text) {
    hub_.log(icon, text, AppModel::Kind::boost);
    hub_.setAiModelAutoLastAction(text);
}

} // namespace tavimo
