#include "boost/Routines.h"

#include "boost/HourText.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <algorithm>
#include <cstdlib>

namespace tavimo {

namespace {

QString backupKey(const QString& key) { return key + QStringLiteral(".unreadable"); }

} // namespace

Routines::Routines(Defaults* defaults, const Clock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock) {
    store_.started = clock_.now();
    const QString storeKey = QString::fromLatin1(key);
    const std::optional<QByteArray> data = this->defaults().data(storeKey);
    if (data) {
        if (std::optional<Store> stored = Store::decoded(*data)) {
            store_ = std::move(*stored);
            return;
        }
        // Starting afresh overwrites what the user taught the app; keep the bytes.
        this->defaults().setData(backupKey(storeKey), *data);
    }
    save();
}

Routines& Routines::shared() {
    static Routines instance(nullptr, Clock::system());
    return instance;
}

const QMap<QString, QString>& Routines::autoCleanNames() {
    static const QMap<QString, QString> names{
        {QStringLiteral("caches"), QStringLiteral("App caches")},
        {QStringLiteral("logs"), QStringLiteral("Logs")},
        {QStringLiteral("containercaches"), QStringLiteral("App Store app caches")},
        {QStringLiteral("devcaches"), QStringLiteral("Developer caches")},
        {QStringLiteral("xcode"), QStringLiteral("Xcode build files")},
        {QStringLiteral("resolve"), QStringLiteral("DaVinci Resolve cache")},
        {QStringLiteral("adobecache"), QStringLiteral("Adobe media cache")},
    };
    return names;
}

Defaults& Routines::defaults() const { return defaults_ ? *defaults_ : Defaults::shared(); }

void Routines::save() {
    defaults().setData(QString::fromLatin1(key), store_.encoded());
    ++version_;
    emit changed();
}

QString Routines::dayKey(const QDateTime& date) const {
    return clock_.local(date).date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool Routines::noteFirstToday(QMap<QString, DayMap>& days, const QString& key) {
    const QString today = dayKey(clock_.now());
    auto it = days.find(key);
    if (it != days.end() && it->contains(today)) return false;
    days[key].insert(today, clock_.hour(clock_.now()));
    return true;
}

void Routines::noteBoost(const QString& app) {
    const QString appKey = app.toLower();
    if (!noteFirstToday(store_.boostDays, appKey)) return;
    store_.boostNames.insert(appKey, app);
    prune();
    save();
}

void Routines::noteModel(const QString& name) {
    if (!noteFirstToday(store_.modelDays, name)) return;
    prune();
    save();
}

void Routines::noteClean(const QStringList& categories) {
    const QDateTime now = clock_.now();
    for (const QString& id : categories)
        if (autoCleanNames().contains(id)) store_.cleans[id].append(now);
    save();
}

int Routines::daysLearning() const {
    const qint64 days = clock_.local(store_.started).date().daysTo(clock_.today());
    return days < 1 ? 0 : int(days);
}

void Routines::prune() {
    const QString cutoff = clock_.today().addDays(-28).toString(QStringLiteral("yyyy-MM-dd"));
    for (QMap<QString, DayMap>* maps : {&store_.boostDays, &store_.modelDays}) {
        for (auto entry = maps->begin(); entry != maps->end();) {
            entry->removeIf([&](const DayMap::iterator& day) { return day.key() < cutoff; });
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

std::optional<int> Routines::usualHour(const DayMap& days) const {
    const QSet<QString> recent = lastSevenDayKeys();
    std::vector<int> hours;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (recent.contains(it.key())) hours.push_back(it.value());
    if (hours.size() < 4) return std::nullopt;
    std::sort(hours.begin(), hours.end());
    const int median = hours[hours.size() / 2];
    // No wrap at midnight: 23 and 0 are 23 hours apart.
    const auto near = std::count_if(hours.begin(), hours.end(), [&](int h) { return std::abs(qint64(h) - median) <= 1; });
    if (near < 4) return std::nullopt;
    return median;
}

bool Routines::isNear(int hour, double before, double after) const {
    const QTime time(hour, 0);
    if (!time.isValid()) return false;
    const QTimeZone zone = clock_.timeZone();
    const QDate today = clock_.today();
    QDateTime anchor(today, time, zone);
    // An hour skipped by a clock change counts from the next minute that exists.
    for (QTime later = time; !anchor.isValid() && later < QTime(23, 59);) {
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

} // namespace tavimo
