/*
 * Turns everything learned into one compact JSON document and reads it back, all or nothing.
 * Writing walks the store's maps and lists, with small helpers for the app records; reading
 * mirrors it with one StrictJson that is passed along and asked for its verdict only at the end. A
 * single bad value therefore costs the whole record, not just its app. Both directions name the
 * same keys, so a field added to one must be added to the other, and as a required key it makes
 * documents stored without it unreadable.
 */
#include "boost/MacLearningStore.h"

#include "platform/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavimo {

namespace {

// Unset and false stay apart: `keepAwake` set to false is written, an unset one has no key.
QJsonObject prefsJson(const AppPrefs& prefs) {
    QJsonObject out;
    if (prefs.pauseHelpers) out.insert(QStringLiteral("pauseHelpers"), *prefs.pauseHelpers);
    if (prefs.keepAwake) out.insert(QStringLiteral("keepAwake"), *prefs.keepAwake);
    if (prefs.lowerOthers) out.insert(QStringLiteral("lowerOthers"), *prefs.lowerOthers);
    if (prefs.heatLimitC) out.insert(QStringLiteral("heatLimitC"), *prefs.heatLimitC);
    if (prefs.workload) out.insert(QStringLiteral("workload"), *prefs.workload);
    return out;
}

QJsonObject appJson(const LearnedApp& app) {
    QJsonArray hours;
    for (qint64 count : app.hours) hours.append(count);
    QJsonObject out{
        {QStringLiteral("name"), app.name},       {QStringLiteral("boosts"), app.boosts},
        {QStringLiteral("skipped"), app.skipped}, {QStringLiteral("picked"), app.picked},
        {QStringLiteral("seconds"), app.seconds}, {QStringLiteral("cpu"), app.cpu},
        {QStringLiteral("gpu"), app.gpu},         {QStringLiteral("both"), app.both},
        {QStringLiteral("hours"), hours},         {QStringLiteral("lastUsed"), jsonDate(app.lastUsed)},
    };
    // Remembered settings with no field set are written as an empty object, which reads back as
    // present rather than as none.
    if (app.prefs) out.insert(QStringLiteral("prefs"), prefsJson(*app.prefs));
    return out;
}

// Failures are noted in `json`, which the caller shares across all records, so the app returned
// here may be used only once ok() has been checked.
LearnedApp readApp(StrictJson& json, const QJsonObject& object) {
    LearnedApp app;
    app.name = json.string(object, QLatin1String("name"));
    app.boosts = json.integer(object, QLatin1String("boosts"));
    app.skipped = json.integer(object, QLatin1String("skipped"));
    app.picked = json.integer(object, QLatin1String("picked"));
    app.seconds = json.number(object, QLatin1String("seconds"));
    app.cpu = json.integer(object, QLatin1String("cpu"));
    app.gpu = json.integer(object, QLatin1String("gpu"));
    app.both = json.integer(object, QLatin1String("both"));
    // Emptied first, so stored counters begin at hour 0 whatever a new LearnedApp holds. After the
    // resize below, a list of 20 gains four zeros and one of 30 loses its last six.
    app.hours.clear();
    for (const QJsonValue& count : json.array(object, QLatin1String("hours"))) app.hours.append(json.integer(count));
    // Counting a boost indexes the list by hour: keep it at 24 counters whatever was stored.
    app.hours.resize(24, 0);
    app.lastUsed = json.date(object, QLatin1String("lastUsed"));
    if (object.contains(QLatin1String("prefs"))) {
        const QJsonObject prefs = json.object(object, QLatin1String("prefs"));
        // Filled by position: the order must follow the fields of AppPrefs, and mixing up the
        // three bools would still compile.
        app.prefs = AppPrefs{
            json.optionalBool(prefs, QLatin1String("pauseHelpers")),
            json.optionalBool(prefs, QLatin1String("keepAwake")),
            json.optionalBool(prefs, QLatin1String("lowerOthers")),
            json.optionalNumber(prefs, QLatin1String("heatLimitC")),
            json.optionalString(prefs, QLatin1String("workload")),
        };
    }
    return app;
}

} // namespace

QByteArray MacLearningStore::encoded() const {
    QJsonObject appsJson;
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) appsJson.insert(it.key(), appJson(*it));
    QJsonObject startupJson;
    for (auto it = startupApps.cbegin(); it != startupApps.cend(); ++it) {
        startupJson.insert(it.key(), QJsonObject{{QStringLiteral("name"), it->name},
                                                 {QStringLiteral("seen"), it->seen},
                                                 {QStringLiteral("cpuSeconds"), it->cpuSeconds}});
    }
    // Order matters: the summary takes the first entry as the oldest and the last as the latest.
    QJsonArray restartsJson;
    for (const RestartRecord& r : restarts) {
        restartsJson.append(QJsonObject{{QStringLiteral("date"), jsonDate(r.date)},
                                        {QStringLiteral("readySeconds"), r.readySeconds},
                                        {QStringLiteral("calmed"), QJsonArray::fromStringList(r.calmed)}});
    }
    const QJsonObject root{
        {QStringLiteral("apps"), appsJson},
        {QStringLiteral("startupApps"), startupJson},
        {QStringLiteral("restarts"), restartsJson},
        {QStringLiteral("restartCount"), restartCount},
        {QStringLiteral("lastBoot"), lastBoot},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<MacLearningStore> MacLearningStore::decoded(const QByteArray& data) {
    StrictJson json;
    const QJsonObject root = json.document(data);
    MacLearningStore store;
    const QJsonObject appsJson = json.object(root, QLatin1String("apps"));
    for (auto it = appsJson.constBegin(); it != appsJson.constEnd(); ++it)
        store.apps.insert(it.key(), readApp(json, json.object(it.value())));
    const QJsonObject startupJson = json.object(root, QLatin1String("startupApps"));
    for (auto it = startupJson.constBegin(); it != startupJson.constEnd(); ++it) {
        const QJsonObject object = json.object(it.value());
        store.startupApps.insert(it.key(), StartupAppRecord{json.string(object, QLatin1String("name")),
                                                            json.integer(object, QLatin1String("seen")),
                                                            json.number(object, QLatin1String("cpuSeconds"))});
    }
    for (const QJsonValue& value : json.array(root, QLatin1String("restarts"))) {
        const QJsonObject object = json.object(value);
        RestartRecord record{json.date(object, QLatin1String("date")),
                             json.number(object, QLatin1String("readySeconds")), {}};
        for (const QJsonValue& name : json.array(object, QLatin1String("calmed"))) record.calmed << json.string(name);
        // The list is not cut here; a longer one is trimmed when the next start-up is added.
        store.restarts.append(record);
    }
    // Kept apart from the list, which is cut to 12 while this count goes on.
    store.restartCount = json.integer(root, QLatin1String("restartCount"));
    store.lastBoot = json.number(root, QLatin1String("lastBoot"));
    // Asked after the last read, so that it covers every one of them.
    if (!json.ok()) return std::nullopt;
    return store;
}

} // namespace tavimo
