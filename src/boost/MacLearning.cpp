/*
 * Counts what happens to each app under boosts and turns the counts into a score, a delay before
 * boosting, remembered preferences and rows of text. Events reach an app's record through touch,
 * which creates it if needed, and nearly all of them then save the whole store under one key.
 * Queries go through find, which creates nothing.
 */
#include "boost/MacLearning.h"

#include "boost/HourText.h"
#include "platform/Clock.h"
#include "boost/ChangeJournal.h"
#include "boost/ProcessChanges.h"
#include "platform/BootTime.h"
#include "platform/Defaults.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessSource.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tavimo {

MacLearning::MacLearning(Defaults* defaults, const Clock& clock) : MacLearning(defaults, clock, StartupServices{}) {}

// A service left out falls back to the system's own, and an ownPID of zero to this program's id.
// The journal has no fallback.
MacLearning::MacLearning(Defaults* defaults, const Clock& clock, StartupServices startup)
    : defaults_(defaults),
      clock_(clock),
      boot_(startup.boot ? *startup.boot : BootTime::system()),
      changes_(std::make_unique<ProcessChanges>(startup.control ? *startup.control : ProcessControl::system(),
                                                startup.source ? *startup.source : ProcessSource::system(),
                                                startup.journal)),
      ownPID_(startup.ownPID ? startup.ownPID : PID(QCoreApplication::applicationPid())) {
    // The parameter hides the method of the same name, hence this->.
    const std::optional<QByteArray> data = this->defaults().data(QString::fromLatin1(storeKey));
    if (!data) return;
    if (std::optional<Store> stored = Store::decoded(*data)) store_ = std::move(*stored);
    else unreadable_ = data;
}

MacLearning::~MacLearning() = default;

MacLearning& MacLearning::shared() {
    static MacLearning instance(nullptr, Clock::system(), [] {
        StartupServices startup;
        startup.journal = &ChangeJournal::shared();
        return startup;
    }());
    return instance;
}

Defaults& MacLearning::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

void MacLearning::save() {
    const QString key = QString::fromLatin1(storeKey);
    // Stored data that did not decode is copied to a second key before the first save overwrites
    // it, and only once.
    if (unreadable_) {
        defaults().setData(key + QStringLiteral(".unreadable"), *unreadable_);
        unreadable_.reset();
    }
    defaults().setData(key, store_.encoded());
}

void MacLearning::reset() {
    store_ = Store();
    save();
}

LearnedApp& MacLearning::touch(const QString& app) {
    // Keys are lower case, so "Editor" and "editor" share one record while the name keeps the
    // latest spelling. Nothing is saved here; that is left to the caller.
    LearnedApp& record = store_.apps[app.toLower()];
    record.name = app;
    record.lastUsed = clock_.now();
    return record;
}

const LearnedApp* MacLearning::find(const QString& app) const {
    // Unlike operator[], constFind adds no record for an app that was only asked about.
    const auto it = store_.apps.constFind(app.toLower());
    return it == store_.apps.constEnd() ? nullptr : &*it;
}

void MacLearning::noteWorkload(const QString& app, AIWorkload workload) {
    // Returns before touch, so an unknown sample neither creates a record nor moves lastUsed.
    // Known samples are not saved at once; they reach storage with the next save.
    if (workload == AIWorkload::unknown) return;
    LearnedApp& record = touch(app);
    if (workload == AIWorkload::cpu) ++record.cpu;
    else if (workload == AIWorkload::gpu) ++record.gpu;
    else ++record.both;
}

void MacLearning::noteBoost(const QString& app) {
    LearnedApp& record = touch(app);
    ++record.boosts;
    // The list has 24 places, so the clock's hour must lie in 0 to 23.
    ++record.hours[clock_.hour(clock_.now())];
    save();
}

void MacLearning::noteBoostEnded(const QString& app, bool userStopped, double seconds) {
    LearnedApp& record = touch(app);
    record.seconds += seconds;
    // A user's stop at 29.9 s counts as skipped, one at 30 s does not; the time is added in both
    // cases.
    if (userStopped && seconds < 30) ++record.skipped;
    save();
}

void MacLearning::notePicked(const QString& app) {
    ++touch(app).picked;
    save();
}

void MacLearning::rememberPrefs(const QString& app, std::optional<AppPrefs> prefs) {
    touch(app).prefs = std::move(prefs);
    save();
}

void MacLearning::rememberWorkload(const QString& app, WorkloadChoice choice) {
    LearnedApp& record = touch(app);
    // Starts from the existing preferences so that only the workload changes. Automatic is stored
    // as no value, and preferences left empty by that are dropped altogether.
    AppPrefs prefs = record.prefs.value_or(AppPrefs{});
    if (choice == WorkloadChoice::automatic) prefs.workload.reset();
    else prefs.workload = workload_choice::rawValue(choice);
    record.prefs = prefs.isEmpty() ? std::nullopt : std::optional<AppPrefs>(prefs);
    save();
}

void MacLearning::forgetPrefs(const QString& key) {
    // Takes the stored lower-case key, as learnedRows hands it out, and leaves lastUsed alone.
    const auto it = store_.apps.find(key);
    if (it == store_.apps.end()) return;
    it->prefs.reset();
    save();
}

qint64 MacLearning::score(const QString& app) const {
    const LearnedApp* record = find(app);
    // With 2 picks, 5 boosts and 1 skip the score is 6 + 5 - 3 = 8. It can go below zero, which
    // ranks an app under one never seen.
    return record ? record->picked * 3 + record->boosts - record->skipped * 3 : 0;
}

// With 3 boosts and 2 skips, 3 < 4 gives at least 20 s; with 9 boosts and 3 skips, 9 >= 9 gives at
// most 2 s.
double MacLearning::boostDelay(const QString& app, double fallback) const {
    const LearnedApp* record = find(app);
    if (!record) return fallback;
    // Often stopped by the user: wait longer.
    if (record->skipped >= 2 && record->boosts < 2 * record->skipped) return std::max(fallback, 20.0);
    // Often boosted and rarely stopped: hardly wait.
    if (record->boosts >= 3 && record->boosts >= 3 * record->skipped) return std::min(fallback, 2.0);
    // The middle ground: with 4 boosts and 2 skips neither test holds.
    return fallback;
}

std::optional<AppPrefs> MacLearning::learnedPrefs(const QString& app) const {
    const LearnedApp* record = find(app);
    if (!record || !record->prefs || record->prefs->isEmpty()) return std::nullopt;
    return record->prefs;
}

std::vector<MacLearning::LearnedRow> MacLearning::learnedRows(double defaultDelay) const {
    std::vector<Store::Apps::const_iterator> listed;
    for (auto it = store_.apps.cbegin(); it != store_.apps.cend(); ++it)
        if (it->boosts >= 1 || (it->prefs && !it->prefs->isEmpty())) listed.push_back(it);
    // Stable, so apps with equal boosts keep the store's order. Cutting to 8 comes afterwards, so
    // the least boosted drop out.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a->boosts > b->boosts; });
    if (listed.size() > 8) listed.resize(8);
    std::vector<LearnedRow> rows;
    for (const auto& it : listed)
        rows.push_back({it.key(), it->name, rowText(*it, it.key(), defaultDelay), it->prefs ? it->prefs->summary() : QString()});
    return rows;
}

QString MacLearning::rowText(const LearnedApp& app, const QString& key, double defaultDelay) const {
    QString text;
    const qint64 total = app.cpu + app.gpu + app.both;
    // Fewer than 20 samples give no verdict. With 6 CPU, 4 GPU and 10 both, 2 * 10 >= 20 reads as
    // both; equal CPU and GPU counts otherwise read as GPU.
    if (total < 20) text = QStringLiteral("still learning what it works on");
    else if (2 * app.both >= total) text = QStringLiteral("works the CPU and GPU");
    else text = app.gpu < app.cpu ? QStringLiteral("works the CPU") : QStringLiteral("works the GPU");

    text += QStringLiteral(" · boosted ");
    text += app.boosts == 1 ? QStringLiteral("once") : QString::number(app.boosts) + QStringLiteral("×");
    text += QStringLiteral(" · ");

    // Asks the same rule that sets the delay, so the text cannot disagree with it.
    const double delay = boostDelay(key, defaultDelay);
    if (delay <= 2) text += QStringLiteral("Autopilot now boosts it after just 2 s");
    else if (delay >= 20) text += QStringLiteral("you often stop it, so Autopilot waits 20 s");
    else text += QStringLiteral("Autopilot boosts it after %1 s of work").arg(QString::number(std::trunc(delay), 'f', 0));

    if (app.boosts >= 4) {
        // The offset of the highest count is the hour itself: equal highs at 9 and 14 give 9.
        const auto top = std::max_element(app.hours.cbegin(), app.hours.cend());  // the first of equal highs
        if (top != app.hours.cend() && *top >= 1)
            text += QStringLiteral(" · usually around ") + hourText(int(top - app.hours.cbegin()), clock_.locale());
    }
    return text;
}

// On until the user has chosen otherwise.
bool MacLearning::learnRestarts() const { return defaults().boolValue(QStringLiteral("learnRestarts"), true); }

void MacLearning::setLearnRestarts(bool on) { defaults().setBool(QStringLiteral("learnRestarts"), on); }

} // namespace tavimo
