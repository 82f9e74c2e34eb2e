#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace tavimo {

// The user's defaults store: flat lowerCamelCase keys in one domain.
// Typed reads never fail: a missing or unreadable value gives the caller's fallback.
class Defaults {
public:
    // The app's own bundle identifier; its domain is the standard defaults.
    static constexpr const char* appIdentifier = "com.larkmoor.tavimo";

    explicit Defaults(std::unique_ptr<QSettings> store);
    // Store kept in one file (tests, and other domains).
    explicit Defaults(const QString& iniPath);

    // The standard defaults of this app, created on first use.
    static Defaults& shared();
    // Tests point the shared store at a file of their own.
    static void setShared(Defaults* replacement);
    // The persistent domain of another bundle identifier; none when it was never written.
    static std::unique_ptr<Defaults> existingDomain(const QString& identifier);
    static QString domainPath(const QString& identifier);

    bool contains(const QString& key) const;
    QStringList keys() const;
    void remove(const QString& key);
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);

    // A Boolean that is missing or holds anything but a Boolean reads as `fallback`.
    bool boolValue(const QString& key, bool fallback) const;
    std::optional<bool> optionalBool(const QString& key) const;
    void setBool(const QString& key, bool value);

    std::optional<QString> string(const QString& key) const;
    void setString(const QString& key, const QString& value);

    std::optional<double> number(const QString& key) const;
    void setNumber(const QString& key, double value);
    std::optional<qint64> integer(const QString& key) const;
    void setInteger(const QString& key, qint64 value);

    QStringList stringList(const QString& key) const;
    void setStringList(const QString& key, const QStringList& value);

    // JSON-encoded data under one key.
    std::optional<QByteArray> data(const QString& key) const;
    void setData(const QString& key, const QByteArray& value);

    void sync();

    // A stored number as the backend hands it back: a number, or text that reads as one
    // (the ini backend keeps every value as text); none for anything else.
    static std::optional<double> numberOf(const QVariant& value);

private:
    std::unique_ptr<QSettings> store_;
};

} // namespace tavimo
