/*
 * Turns parsed JSON into typed values while one flag, ok_, remembers whether anything has failed.
 * A required key is looked up first, then its value goes through a type check that calls fail on a
 * mismatch. No method sets the flag back, so after one failure later reads give empty or zero
 * values too, even for good input. A caller can therefore read a whole record and test ok() once,
 * but needs a fresh reader for the next record.
 */
#include "platform/StrictJson.h"

#include "platform/Clock.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace tavimo {

// A key holding null counts as present here; the type check that follows rejects it.
QJsonValue StrictJson::required(const QJsonObject& object, QLatin1String key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        fail();
        return {};
    }
    return *it;
}

QJsonObject StrictJson::object(const QJsonValue& value) {
    if (!value.isObject()) fail();
    return ok_ ? value.toObject() : QJsonObject();
}

QString StrictJson::string(const QJsonValue& value) {
    if (!value.isString()) fail();
    return ok_ ? value.toString() : QString();
}

qint64 StrictJson::integer(const QJsonValue& value) {
    // A JSON number with a fraction, or beyond 64 bits, is no integer.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    const double d = value.toDouble();
    // 1.5 fails because truncation changes it. The upper bound is exclusive since 2^63 is one more
    // than a qint64 holds, while -2^63 still fits.
    if (!value.isDouble() || std::trunc(d) != d || d < -limit || d >= limit) fail();
    // The cast runs only after the range check, as converting an out-of-range double is undefined.
    // toInteger keeps digits a double would round, as in 2^53 + 1.
    return ok_ ? value.toInteger(qint64(d)) : 0;
}

int StrictJson::smallInteger(const QJsonValue& value) {
    const qint64 n = integer(value);
    // 2147483648 passes integer but fails here. If integer failed, n is 0 and passes, yet ok_ is
    // already false.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) fail();
    return ok_ ? int(n) : 0;
}

QJsonArray StrictJson::array(const QJsonValue& value) {
    if (!value.isArray()) fail();
    return ok_ ? value.toArray() : QJsonArray();
}

bool StrictJson::boolean(const QJsonValue& value) {
    if (!value.isBool()) fail();
    return ok_ && value.toBool();
}

QDateTime StrictJson::date(const QJsonValue& value) {
    // A number beyond the dates a QDateTime holds is as wrong as a text.
    const QDateTime date = value.isDouble() ? fromReferenceSeconds(value.toDouble()) : QDateTime();
    if (!date.isValid()) fail();
    return ok_ ? date : QDateTime();
}

QUuid StrictJson::uuid(const QJsonValue& value) {
    const QString text = string(value);
    // The length check turns away the 38-character form in braces, which fromString would accept.
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    // The all-zero UUID is a valid one, and also what a failed parse gives.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) fail();
    return ok_ ? id : QUuid();
}

QJsonObject StrictJson::object(const QJsonObject& object, QLatin1String key) {
    return this->object(required(object, key));
}

QJsonArray StrictJson::array(const QJsonObject& object, QLatin1String key) { return array(required(object, key)); }

QString StrictJson::string(const QJsonObject& object, QLatin1String key) { return string(required(object, key)); }

qint64 StrictJson::integer(const QJsonObject& object, QLatin1String key) { return integer(required(object, key)); }

double StrictJson::number(const QJsonObject& object, QLatin1String key) {
    const QJsonValue value = required(object, key);
    if (!value.isDouble()) fail();
    return ok_ ? value.toDouble() : 0;
}

QDateTime StrictJson::date(const QJsonObject& object, QLatin1String key) { return date(required(object, key)); }

std::optional<bool> StrictJson::optionalBool(const QJsonObject& object, QLatin1String key) {
    if (!object.contains(key)) return std::nullopt;
    const bool value = boolean(object.value(key));
    // None can mean a missing key or a spoiled record, so only ok() tells them apart;
    // optionalNumber gives 0 after a failure instead.
    return ok_ ? std::optional<bool>(value) : std::nullopt;
}

std::optional<double> StrictJson::optionalNumber(const QJsonObject& object, QLatin1String key) {
    if (!object.contains(key)) return std::nullopt;
    return number(object, key);
}

std::optional<QString> StrictJson::optionalString(const QJsonObject& object, QLatin1String key) {
    if (!object.contains(key)) return std::nullopt;
    return string(object.value(key));
}

std::optional<QDateTime> StrictJson::optionalDate(const QJsonObject& object, QLatin1String key) {
    if (!object.contains(key)) return std::nullopt;
    return date(object.value(key));
}

QJsonDocument StrictJson::parsed(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) fail();
    return doc;
}

QJsonObject StrictJson::document(const QByteArray& data) {
    const QJsonDocument doc = parsed(data);
    if (!doc.isObject()) fail();
    return ok_ ? doc.object() : QJsonObject();
}

QJsonArray StrictJson::arrayDocument(const QByteArray& data) {
    const QJsonDocument doc = parsed(data);
    if (!doc.isArray()) fail();
    return ok_ ? doc.array() : QJsonArray();
}

QJsonValue jsonDate(const QDateTime& date) { return toReferenceSeconds(date); }

// QUuid writes lower-case digits, hence toUpper; StrictJson::uuid reads either case.
QJsonValue jsonUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

} // namespace tavimo
