/*
 * Keeps typed values in a QSettings store and reads them back by the type the stored variant
 * really has. A value set in this run can still carry its own type, while one loaded from an ini
 * file comes back as text, so the Boolean and number reads accept both forms. Writes go straight
 * to the store; reads give none, an empty list or the caller's fallback when the type does not
 * fit. The shared store is the override while one is set, else the app's own ini file.
 */
#include "platform/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavimo {

namespace {

// Not owned: whoever sets it keeps the store alive until it is replaced or set to null.
Defaults* sharedOverride = nullptr;

// The ini backend hands values back as text, so types are recovered from it.
std::optional<bool> asBool(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // Only these exact spellings count: "1", "yes" or "True" gives none, and so does a stored
        // number.
        if (s == QLatin1String("true")) return true;
        if (s == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<double> asNumber(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // Reads in the C locale whatever the user's is: "0.5" gives 0.5, while "0,5" gives none.
        const double d = v.toString().toDouble(&ok);
        if (ok) return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

Defaults::Defaults(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

Defaults::Defaults(const QString& iniPath)
    : store_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString Defaults::domainPath(const QString& identifier) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Tavimo/") + identifier + QStringLiteral(".ini");
}

Defaults& Defaults::shared() {
    if (sharedOverride) return *sharedOverride;
    // Built on the first call made without an override, so a process that sets one beforehand
    // never opens the user's own file here.
    static Defaults standard(domainPath(QString::fromLatin1(appIdentifier)));
    return standard;
}

void Defaults::setShared(Defaults* replacement) { sharedOverride = replacement; }

std::unique_ptr<Defaults> Defaults::existingDomain(const QString& identifier) {
    const QString path = domainPath(identifier);
    // QSettings opens a missing file as an empty store without complaint, so only this check tells
    // a domain never written from an empty one.
    if (!QFileInfo::exists(path)) return nullptr;
    return std::make_unique<Defaults>(path);
}

bool Defaults::contains(const QString& key) const { return store_->contains(key); }
QStringList Defaults::keys() const { return store_->allKeys(); }
void Defaults::remove(const QString& key) { store_->remove(key); }
QVariant Defaults::value(const QString& key) const { return store_->value(key); }
void Defaults::setValue(const QString& key, const QVariant& value) { store_->setValue(key, value); }

std::optional<bool> Defaults::optionalBool(const QString& key) const { return asBool(store_->value(key)); }
bool Defaults::boolValue(const QString& key, bool fallback) const {
    return optionalBool(key).value_or(fallback);
}
void Defaults::setBool(const QString& key, bool value) { store_->setValue(key, value); }

std::optional<QString> Defaults::string(const QString& key) const {
    const QVariant v = store_->value(key);
    // A number or Boolean loaded from the ini file is text too, so it passes here: a stored 5 may
    // read as "5".
    if (!v.isValid() || v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}
void Defaults::setString(const QString& key, const QString& value) { store_->setValue(key, value); }

std::optional<double> Defaults::number(const QString& key) const { return asNumber(store_->value(key)); }
void Defaults::setNumber(const QString& key, double value) { store_->setValue(key, value); }

std::optional<qint64> Defaults::integer(const QString& key) const {
    const auto d = number(key);
    if (!d) return std::nullopt;
    // The fraction is cut toward zero: "2.9" gives 2 and "-2.9" gives -2.
    return qint64(*d);
}
void Defaults::setInteger(const QString& key, qint64 value) { store_->setValue(key, value); }

QStringList Defaults::stringList(const QString& key) const {
    const QVariant v = store_->value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() == QMetaType::QString) return {v.toString()};  // the ini form of a one-item list
    if (v.typeId() == QMetaType::QVariantList) return v.toStringList();
    return {};
}
void Defaults::setStringList(const QString& key, const QStringList& value) { store_->setValue(key, value); }

std::optional<QByteArray> Defaults::data(const QString& key) const {
    const QVariant v = store_->value(key);
    // The ini format marks byte arrays, so they load with their own type; plain text under the key
    // gives none.
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}
void Defaults::setData(const QString& key, const QByteArray& value) { store_->setValue(key, value); }

void Defaults::sync() { store_->sync(); }

std::optional<double> Defaults::numberOf(const QVariant& value) { return asNumber(value); }

} // namespace tavimo
