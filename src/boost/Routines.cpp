/*
 * Turns noted habits into suggested routines and carries out the accepted ones. The note methods
 * write hours and cleanup moments into `store_`; `found` derives routines from them afresh on each
 * call, and `routines` sorts these by the user's decisions. `tick` drives the automatic side: it
 * notes the loaded model, then lets the boost, model, cleanup and upload steps act if Autopilot is
 * on and a week has been learned. The steps share `store_`, whose day marks keep a routine from
 * acting twice on one day, and they reach the disk record and the cards through `save`. Routine
 * ids such as "boost:" plus the app key tie a habit to its decision and day mark, so they must be
 * built alike everywhere.
 */
#include "boost/Routines.h"

#include "boost/HourText.h"
#include "boost/RoutineHub.h"
#include "boost/UploadHistory.h"
#include "disk/AutoCleanCategories.h"
#include "models/Ollama.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "sampling/JoinedNames.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tavimo {

namespace {

QString backupKey(const QString& key) { return key + QStringLiteral(".unreadable"); }

// The formatter takes a signed count, so a larger total is capped at the signed maximum instead of
// turning negative.
QString bytesText(std::uint64_t bytes) {
    return byteCountText(std::int64_t(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max())));
}

} // namespace

Routines::Routines(Defaults* defaults, const Clock& clock, RoutineServices services, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), services_(services) {
    // Holds only for a new record; a stored one replaces it together with everything else in
    // `store_`.
    store_.started = clock_.now();
    const QString storeKey = QString::fromLatin1(key);
    const std::optional<QByteArray> data = this->defaults().data(storeKey);
    if (data) {
        if (std::optional<Store> stored = Store::decoded(*data)) {
            store_ = std::move(*stored);
            // Leaves before the save below, so loading a good record neither rewrites it nor
            // raises `version`.
            return;
        }
        // Starting afresh overwrites what the user taught the app; keep the bytes.
        this->defaults().setData(backupKey(storeKey), *data);
    }
    // Written at once so that the learning week counts from this first run and not from the next
    // launch.
    save();
}

Routines& Routines::shared() {
    static Routines instance(nullptr, Clock::system());
    return instance;
}

const QMap<QString, QString>& Routines::autoCleanNames() { return autoCleanCategories(); }

Defaults& Routines::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

Ollama& Routines::ollama() const { return services_.ollama ? *services_.ollama : Ollama::shared(); }

UploadHistory& Routines::uploads() const { return services_.uploads ? *services_.uploads : UploadHistory::system(); }

LocalNotifications& Routines::notifications() const {
    return services_.notifications ? *services_.notifications : LocalNotifications::system();
}

void Routines::save() {
    defaults().setData(QString::fromLatin1(key), store_.encoded());
    // Raised before the signal, so a slot that reads `version` sees the new number. Directly
    // connected slots run before `save` returns, and the boost and model steps call it while
    // walking the day maps, so a slot must not remove day notes.
    ++version_;
    emit changed();
}

QString Routines::dayKey(const QDateTime& date) const {
    return clock_.local(date).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// True only when a note was added, which tells the callers whether there is anything to save. The
// first hour of a day wins: boosts at 9:10 and 14:00 leave just 9 for that day.
bool Routines::noteFirstToday(QMap<QString, DayMap>& days, const QString& key) {
    const QString today = dayKey(clock_.now());
    auto it = days.find(key);
    if (it != days.end() && it->contains(today)) return false;
    days[key].insert(today, clock_.hour(clock_.now()));
    return true;
}

// The lower-cased key lets different spellings of one name share a history, and `isBoostWindow`
// lower-cases in the same way to find it. The spelling shown on the card is refreshed with the
// first boost of each day.
void Routines::noteBoost(const QString& app) {
    const QString appKey = app.toLower();
    if (!noteFirstToday(store_.boostDays, appKey)) return;
    store_.boostNames.insert(appKey, app);
    prune();
    save();
}

void Routines::noteModel(const QString& name) {
    // `tick` reports the loaded model again and again; leaving here keeps those repeats from
    // rewriting the record.
    if (!noteFirstToday(store_.modelDays, name)) return;
    prune();
    save();
}

void Routines::noteClean(const QStringList& categories) {
    const QDateTime now = clock_.now();
    // Ids outside the automatic categories are dropped, so a cleanup by hand of anything else
    // never becomes part of the weekly one.
    for (const QString& id : categories)
        if (autoCleanNames().contains(id)) store_.cleans[id].append(now);
    save();
}

int Routines::daysLearning() const {
    // Counts calendar days and not spans of 24 hours: learning begun at 23:50 is one day old at
    // 00:10. A clock set back before the start gives 0.
    const qint64 days = clock_.local(store_.started).date().daysTo(clock_.today());
    return days < 1 ? 0 : int(days);
}

// Changes `store_` without saving; the callers save afterwards, so the new note and the removals
// go out in one write.
void Routines::prune() {
    const QString cutoff = clock_.today().addDays(-28).toString(QStringLiteral("yyyy-MM-dd"));
    for (QMap<QString, DayMap>* maps : {&store_.boostDays, &store_.modelDays}) {
        for (auto entry = maps->begin(); entry != maps->end();) {
            // Day keys put the year first and have fixed width, so comparing them as text compares
            // the dates. A note exactly 28 days old stays: on 29 March the cutoff is 1 March, and
            // 1 March itself is kept.
            entry->removeIf([&](const DayMap::iterator& day) { return day.key() < cutoff; });
            // An app or model without notes left is removed whole; `erase` returns the next entry,
            // so the iterator must not be advanced as well.
            entry = entry->isEmpty() ? maps->erase(entry) : std::next(entry);
        }
    }
}

QSet<QString> Routines::lastSevenDayKeys() const {
    QSet<QString> keys;
    const QDate today = clock_.today();
    for (int back = 0; back < 7; ++back) keys.insert(today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")));
    return keys;
}

// Takes the median of the last week's hours and accepts it only if four of them lie within one
// hour of it. The hours 8, 9, 9, 10, 20 have the median 9 with four close by, so the result is 9;
// the hours 9, 9, 10, 14 give 10 with only three close by, so there is none.
std::optional<int> Routines::usualHour(const DayMap& days) const {
    const QSet<QString> recent = lastSevenDayKeys();
    std::vector<int> hours;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (recent.contains(it.key())) hours.push_back(it.value());
    if (hours.size() < 4) return std::nullopt;
    std::sort(hours.begin(), hours.end());
    // With an even number of hours this is the upper of the two middle ones.
    const int median = hours[hours.size() / 2];
    // No wrap at midnight: 23 and 0 are 23 hours apart.
    const auto near = std::count_if(hours.begin(), hours.end(), [&](int h) { return std::abs(qint64(h) - median) <= 1; });
    if (near < 4) return std::nullopt;
    return median;
}

// The window includes its start and excludes its end: hour 9 with 120 and 1800 runs from 8:58:00
// until just before 9:30:00. It is anchored to today's date alone, so at 00:30 the hour 23 means
// the coming evening and not the one just past.
bool Routines::isNear(int hour, double before, double after) const {
    const QTime time(hour, 0);
    // A stored number that is no hour, such as 24, matches no window.
    if (!time.isValid()) return false;
    const QTimeZone zone = clock_.timeZone();
    const QDate today = clock_.today();
    QDateTime anchor(today, time, zone);
    // An hour skipped by a clock change counts from the next minute that exists.
    for (QTime later = time; !anchor.isValid() && later < QTime(23, 59);) {
        // `addSecs` wraps at midnight, so the loop condition ends the search at 23:59 instead of
        // starting over at 00:00.
        later = later.addSecs(60);
        anchor = QDateTime(today, later, zone);
    }
    if (!anchor.isValid()) return false;
    const QDateTime now = clock_.now();
    return now >= anchor.addMSecs(qint64(-before * 1000.0)) && now < anchor.addMSecs(qint64(after * 1000.0));
}

QString Routines::hourText(int hour) const { return tavimo::hourText(hour, clock_.locale()); }

QStringList Routines::learnedCleanups() const {
    QStringList ids;
    for (auto it = store_.cleans.cbegin(); it != store_.cleans.cend(); ++it)
        if (it->size() >= 2) ids.append(it.key());
    return ids;  // a QMap keeps its keys in ascending order
}

QString Routines::displayName(const QString& appKey) const { return store_.boostNames.value(appKey, appKey); }

// Nothing found is stored. A routine whose habit fades drops out of this list, while its decision
// stays in `store_` and applies again if the habit returns.
QList<Routines::Found> Routines::found() const {
    if (daysLearning() < 7) return {};
    QList<Found> found;
    for (auto it = store_.boostDays.cbegin(); it != store_.boostDays.cend(); ++it) {
        if (const std::optional<int> hour = usualHour(*it)) {
            found.append({QStringLiteral("boost:") + it.key(), RoutineSection::boost,
                          displayName(it.key()) + QStringLiteral(" gets busy around ") + hourText(*hour) +
                              QStringLiteral(" most days"),
                          QStringLiteral("Get ready for it and boost it the moment it starts, without waiting.")});
        }
    }
    for (auto it = store_.modelDays.cbegin(); it != store_.modelDays.cend(); ++it) {
        if (const std::optional<int> hour = usualHour(*it)) {
            found.append({QStringLiteral("vram:") + it.key(), RoutineSection::vram,
                          QStringLiteral("You load ") + it.key() + QStringLiteral(" around ") + hourText(*hour) +
                              QStringLiteral(" most days"),
                          QStringLiteral("Load it into memory 2 minutes early, so answers start right away.")});
        }
    }
    const QStringList learned = learnedCleanups();
    if (!learned.isEmpty()) {
        QStringList names;
        for (const QString& id : learned)
            if (autoCleanNames().contains(id)) names << autoCleanNames().value(id);
        found.append({QStringLiteral("disk:weekly"), RoutineSection::disk,
                      QStringLiteral("You clean ") + joinedNames(names) + QStringLiteral(" yourself"),
                      QStringLiteral("Clean ") + (names.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                          QStringLiteral(" every week. Everything goes to the Trash first.")});
    }
    // Offered as soon as there is upload history for one app; `checkUploads` asks for more before
    // it judges an app.
    if (!uploads().appKeys().isEmpty()) {
        found.append({QStringLiteral("network:uploads"), RoutineSection::network,
                      QStringLiteral("It knows how much your apps usually upload"),
                      QStringLiteral("Tell you when an app suddenly uploads far more than it usually does.")});
    }
    return found;
}

QList<Routine> Routines::routines(RoutineSection section) const {
    QList<Routine> list;
    for (const Found& f : found()) {
        if (f.section != section) continue;
        // Looks for the entry itself because a missing decision and a refusal differ here: missing
        // shows a suggestion, true shows the routine as on, false hides it. `isOn` treats missing
        // and false alike.
        const auto decision = store_.decisions.constFind(f.id);
        if (decision == store_.decisions.cend()) list.append({f.id, f.section, f.title, f.detail, Routine::State::suggested});
        else if (*decision) list.append({f.id, f.section, f.title, f.detail, Routine::State::on});
    }
    return list;
}

void Routines::accept(const QString& id) {
    store_.decisions.insert(id, true);
    save();
    emit logged(QStringLiteral("checkmark.circle"), QStringLiteral("Routine on – Autopilot does it from now on"),
                LogKind::info);
}

void Routines::turnOff(const QString& id) {
    store_.decisions.insert(id, false);
    save();
    emit logged(QStringLiteral("xmark.circle"), QStringLiteral("Routine turned off"), LogKind::info);
}

// An id without a day mark has not acted yet and counts as due once accepted.
bool Routines::dueToday(const QString& id, const QString& today) const {
    return isOn(id) && store_.done.value(id) != today;
}

void Routines::tick(RoutineHub& hub) {
    const QDateTime now = clock_.now();
    if (lastTick_ && lastTick_->msecsTo(now) < 30'000) return;
    // Set before the checks below, so the 30-second limit also covers asking Ollama for its loaded
    // model while Autopilot is off.
    lastTick_ = now;

    // Model habits are learned whether or not Autopilot is on.
    if (const std::optional<OllamaModel> loaded = ollama().loadedModel()) noteModel(loaded->name);
    if (!hub.autoBoostEnabled() || daysLearning() < 7) return;

    const QString today = dayKey(now);
    runBoostRoutines(today);
    runModelRoutines(today);
    runWeeklyCleanup(hub);
    // The first tick to get this far after a start checks at once, then at most every ten minutes.
    // This time is not stored; the limit of one alert per app and day is, in `uploadAlerted`.
    if (isOn(QStringLiteral("network:uploads")) && (!lastNetCheck_ || lastNetCheck_->msecsTo(now) >= 600'000)) {
        lastNetCheck_ = now;
        checkUploads();
    }
}

void Routines::runBoostRoutines(const QString& today) {
    // Only announces: Autopilot itself boosts at once through isBoostWindow.
    for (auto it = store_.boostDays.cbegin(); it != store_.boostDays.cend(); ++it) {
        const QString id = QStringLiteral("boost:") + it.key();
        if (!dueToday(id, today)) continue;
        const std::optional<int> hour = usualHour(*it);
        // For hour 14 the line may appear from 13:59 until just before 14:10; if no tick falls in
        // that span, nothing is announced that day.
        if (!hour || !isNear(*hour, 60, 600)) continue;
        store_.done.insert(id, today);
        save();
        emit logged(QStringLiteral("clock.badge.checkmark"),
                    QStringLiteral("Ready for ") + displayName(it.key()) + QStringLiteral("'s usual ") + hourText(*hour) +
                        QStringLiteral(" run – it's boosted the moment it starts"),
                    LogKind::info);
    }
}

void Routines::runModelRoutines(const QString& today) {
    Ollama& client = ollama();
    for (auto it = store_.modelDays.cbegin(); it != store_.modelDays.cend(); ++it) {
        const QString& model = it.key();
        const QString id = QStringLiteral("vram:") + model;
        if (!dueToday(id, today)) continue;
        const std::optional<int> hour = usualHour(*it);
        // Opens two minutes early, as the card promises, and stays open for half an hour, which
        // leaves room for the retries below.
        if (!hour || !isNear(*hour, 120, 1800)) continue;
        // Not marked: the next run tries again while the window lasts.
        if (!client.isRunning() || client.isPreloading() || !client.installedModels().contains(model)) continue;
        // Marked before the load begins, so a load that fails is logged but not repeated that day.
        // A model that is already in memory also uses up its turn, without a log line.
        store_.done.insert(id, today);
        save();
        const std::optional<OllamaModel> loaded = client.loadedModel();
        if (loaded && loaded->name == model) continue;
        const QString when = hourText(*hour);
        // The answer may come after this object is gone, hence the guarded pointer; the model name
        // and hour text are captured as copies because the loop's own do not last.
        client.preload(model, [self = QPointer<Routines>(this), model, when](bool ok) {
            if (!self) return;
            emit self->logged(QStringLiteral("brain.head.profile"),
                              ok ? QStringLiteral("Loaded ") + model + QStringLiteral(" for your usual ") + when +
                                       QStringLiteral(" session")
                                 : QStringLiteral("Couldn't load ") + model + QStringLiteral(" early"),
                              LogKind::info);
        });
    }
}

void Routines::runWeeklyCleanup(RoutineHub& hub) {
    if (!isOn(QStringLiteral("disk:weekly"))) return;
    const QDateTime now = clock_.now();
    // The limit is seven days in milliseconds; a routine that has never cleaned is due right away.
    const bool due = !store_.lastAutoClean || store_.lastAutoClean->msecsTo(now) >= 604'800'000;
    // Nothing is marked when the hub is busy, so a later tick tries again instead of losing the
    // week.
    if (!due || hub.isBusy()) return;
    const QStringList learned = learnedCleanups();
    if (learned.isEmpty()) return;
    // Marked before the cleaner runs: a cleaner that declines waits a full week.
    store_.lastAutoClean = now;
    save();
    hub.autoClean(QSet<QString>(learned.cbegin(), learned.cend()),
                  [self = QPointer<Routines>(this)](qint64 bytes, const QStringList& names) {
                      if (!self || bytes <= 0) return;
                      emit self->logged(QStringLiteral("sparkles"),
                                        QStringLiteral("Weekly cleanup: moved ") + byteCountText(bytes) +
                                            QStringLiteral(" of ") + joinedNames(names) + QStringLiteral(" to the Trash"),
                                        LogKind::info);
                  });
}

// Stays open for two hours, longer than the announcement: for hour 14, from 13:59 until just
// before 16:00. It looks at neither the day mark nor the Autopilot switch, so it can hold for
// several boosts a day and the caller has to check the switch.
bool Routines::isBoostWindow(const QString& app) const {
    const QString appKey = app.toLower();
    const auto days = store_.boostDays.constFind(appKey);
    if (!isOn(QStringLiteral("boost:") + appKey) || days == store_.boostDays.cend()) return false;
    const std::optional<int> hour = usualHour(*days);
    return hour && isNear(*hour, 60, 7200);
}

void Routines::checkUploads() {
    const QDateTime now = clock_.now();
    const QString today = dayKey(now);
    UploadHistory& history = uploads();
    QHash<QString, QString> names;
    // Where several entries share an id, the first name is the one shown.
    for (const NetApp& app : history.apps())
        if (!names.contains(app.id)) names.insert(app.id, app.name);

    for (const QString& key : history.appKeys()) {
        if (store_.uploadAlerted.value(key) == today) continue;
        const auto [lastDay, days] = history.uploadStats(key, now);
        std::uint64_t sum = 0;
        std::uint64_t counted = 0;
        for (std::uint64_t day : days) {
            // Idle days are left out of both sum and count, so they don't pull the average down:
            // 0, 0, 100, 200 and 300 MB average 200 MB, not 120.
            if (day == 0) continue;
            sum += day;
            ++counted;
        }
        // Too little history to know what is usual.
        if (counted < 3) continue;
        // The check above also keeps this from dividing by zero.
        const std::uint64_t usual = sum / counted;
        // The fixed floor keeps small uploaders quiet: a usual 40 MB needs more than 300 MB to
        // alert, not 200, while a usual 100 MB needs more than 500 MB.
        if (lastDay <= std::max<std::uint64_t>(5 * usual, 300'000'000)) continue;

        store_.uploadAlerted.insert(key, today);
        save();
        const QString name = names.value(key, key);
        const QString text = name + QStringLiteral(" uploaded ") + bytesText(lastDay) +
                             QStringLiteral(" in the last 24 hours – usually about ") + bytesText(usual) +
                             QStringLiteral(" a day");
        emit logged(QStringLiteral("exclamationmark.triangle"), text, LogKind::warn);
        notifications().post(QStringLiteral("upload-") + key, name + QStringLiteral(" is uploading much more than usual"),
                             text + QStringLiteral(". Open the Network tab to see where it connects."),
                             NoticeSound::none);
    }
}

} // namespace tavimo
