#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

class QJsonDocument;

namespace tavimo {

// Reads a stored JSON record the strict way: a required key that is missing, or any
// value of the wrong JSON type, spoils the whole record. Each read gives an empty
// value once anything failed; the caller checks `ok()` at the end.
class StrictJson {
public:
    bool ok() const { return ok_; }
    // Spoils the record: a value of the right JSON type that the record does not allow.
    void fail() { ok_ = false; }

    // Required keys of `object`.
    QJsonObject object(const QJsonObject& object, QLatin1String key);
    QJsonArray array(const QJsonObject& object, QLatin1String key);
    QString string(const QJsonObject& object, QLatin1String key);
    qint64 integer(const QJsonObject& object, QLatin1String key);
    double number(const QJsonObject& object, QLatin1String key);
    // A number of seconds since 1 January 2001.
    QDateTime date(const QJsonObject& object, QLatin1String key);

    // Optional keys: none when missing; present with the wrong type spoils the record.
    std::optional<bool> optionalBool(const QJsonObject& object, QLatin1String key);
    std::optional<double> optionalNumber(const QJsonObject& object, QLatin1String key);
    std::optional<QString> optionalString(const QJsonObject& object, QLatin1String key);
    std::optional<QDateTime> optionalDate(const QJsonObject& object, QLatin1String key);

    // Single values (array entries, map values).
    QJsonObject object(const QJsonValue& value);
    QString string(const QJsonValue& value);
    qint64 integer(const QJsonValue& value);
    // An integer that also fits 32 bits.
    int smallInteger(const QJsonValue& value);
    QJsonArray array(const QJsonValue& value);
    bool boolean(const QJsonValue& value);
    QDateTime date(const QJsonValue& value);
    // A UUID in its 36-character text form.
    QUuid uuid(const QJsonValue& value);

    // The top-level object of `data`; spoils the record when it is not one.
    QJsonObject document(const QByteArray& data);
    // The top-level array of `data`; spoils the record when it is not one.
    QJsonArray arrayDocument(const QByteArray& data);

private:
    QJsonDocument parsed(const QByteArray& data);
    QJsonValue required(const QJsonObject& object, QLatin1String key);

    bool ok_ = true;
};

// A JSON number for a date: seconds since 1 January 2001, with fractions.
QJsonValue jsonDate(const QDateTime& date);
// A UUID as its 36-character text, hexadecimal digits in upper case.
QJsonValue jsonUuid(const QUuid& id);

} // namespace tavimo
