/*
 * Converts the routines' record to one compact JSON object and back. `encoded` and `decoded`
 * mirror each other key by key, with small helpers for the nested day maps and the plain text
 * maps. Reading runs through one `StrictJson` reader, which is asked only at the end whether all
 * went well, so a record is accepted whole or not at all. A key renamed or newly required on one
 * side makes records already stored unreadable, and `Routines` then starts learning afresh.
 */
#include "boost/RoutinesStore.h"

#include "platform/StrictJson.h"

#include <QJsonDocument>

namespace tavimo {

namespace {

// Nests one object per app or model, as in {"mail": {day key: 9}} for a first boost at nine
// o'clock.
QJsonObject dayMapsJson(const QMap<QString, RoutinesStore::DayMap>& maps) {
    QJsonObject out;
    for (auto app = maps.cbegin(); app != maps.cend(); ++app) {
        QJsonObject days;
        for (auto day = app->cbegin(); day != app->cend(); ++day) days.insert(day.key(), day.value());
        out.insert(app.key(), days);
    }
    return out;
}

QJsonObject textsJson(const QMap<QString, QString>& map) {
    QJsonObject out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) out.insert(it.key(), it.value());
    return out;
}

// Takes the caller's reader so that a wrong value deep inside a map counts against the whole
// record.
QMap<QString, RoutinesStore::DayMap> readDayMaps(StrictJson& json, const QJsonObject& object) {
    QMap<QString, RoutinesStore::DayMap> out;
    for (auto app = object.constBegin(); app != object.constEnd(); ++app) {
        const QJsonObject days = json.object(app.value());
        RoutinesStore::DayMap map;
        for (auto day = days.constBegin(); day != days.constEnd(); ++day)
            map.insert(day.key(), json.smallInteger(day.value()));
        out.insert(app.key(), map);
    }
    return out;
}

QMap<QString, QString> readTexts(StrictJson& json, const QJsonObject& object) {
    QMap<QString, QString> out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) out.insert(it.key(), json.string(it.value()));
    return out;
}

} // namespace

QByteArray RoutinesStore::encoded() const {
    QJsonObject cleansJson;
    for (auto it = cleans.cbegin(); it != cleans.cend(); ++it) {
        QJsonArray moments;
        // `jsonDate` is used for each date in the record, and `decoded` relies on that same form.
        for (const QDateTime& moment : *it) moments.append(jsonDate(moment));
        cleansJson.insert(it.key(), moments);
    }
    QJsonObject decisionsJson;
    for (auto it = decisions.cbegin(); it != decisions.cend(); ++it) decisionsJson.insert(it.key(), it.value());

    QJsonObject root{
        {QStringLiteral("started"), jsonDate(started)},
        {QStringLiteral("boostDays"), dayMapsJson(boostDays)},
        {QStringLiteral("boostNames"), textsJson(boostNames)},
        {QStringLiteral("modelDays"), dayMapsJson(modelDays)},
        {QStringLiteral("cleans"), cleansJson},
        {QStringLiteral("decisions"), decisionsJson},
        {QStringLiteral("uploadAlerted"), textsJson(uploadAlerted)},
        {QStringLiteral("done"), textsJson(done)},
    };
    // The key is left out until a weekly cleanup has started, which is why `decoded` reads it as
    // optional; the other keys are written even when their maps are empty.
    if (lastAutoClean) root.insert(QStringLiteral("lastAutoClean"), jsonDate(*lastAutoClean));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Fills the store without stopping at a bad value, so `store` may be partly wrong until the check
// at the end and must not be used before it.
std::optional<RoutinesStore> RoutinesStore::decoded(const QByteArray& data) {
    StrictJson json;
    const QJsonObject root = json.document(data);
    RoutinesStore store;
    store.started = json.date(root, QLatin1String("started"));
    store.boostDays = readDayMaps(json, json.object(root, QLatin1String("boostDays")));
    store.boostNames = readTexts(json, json.object(root, QLatin1String("boostNames")));
    store.modelDays = readDayMaps(json, json.object(root, QLatin1String("modelDays")));
    const QJsonObject cleansJson = json.object(root, QLatin1String("cleans"));
    for (auto it = cleansJson.constBegin(); it != cleansJson.constEnd(); ++it) {
        QList<QDateTime> moments;
        // The order of the array is kept, so the moments stay oldest first.
        for (const QJsonValue& moment : json.array(it.value())) moments.append(json.date(moment));
        store.cleans.insert(it.key(), moments);
    }
    store.lastAutoClean = json.optionalDate(root, QLatin1String("lastAutoClean"));
    const QJsonObject decisionsJson = json.object(root, QLatin1String("decisions"));
    for (auto it = decisionsJson.constBegin(); it != decisionsJson.constEnd(); ++it)
        store.decisions.insert(it.key(), json.boolean(it.value()));
    store.uploadAlerted = readTexts(json, json.object(root, QLatin1String("uploadAlerted")));
    store.done = readTexts(json, json.object(root, QLatin1String("done")));
    // The one place where errors take effect; a read added after it would go unchecked.
    if (!json.ok()) return std::nullopt;
    return store;
}

} // namespace tavimo
