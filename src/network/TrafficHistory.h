#pragma once

#include "network/TrafficBucket.h"
#include "platform/Dispatch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tavimo {

class Clock;

// The span of a traffic chart.
enum class TrafficRange { hour, day, week };
// "1h", "24h", "1w".
QString trafficRangeText(TrafficRange range);

// Bytes each app (and "*", the whole machine) moved, by minute for the last day and by
// hour for the last week, kept across launches in "traffic.json". Main thread, apart
// from the writing of a background save, which works on its own copy.
class TrafficHistory : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 version READ version NOTIFY changed)

public:
    using Bucket = TrafficBucket;
    // One minute's or one hour's bytes, by its number since the Unix epoch.
    struct Slot {
        std::int64_t number = 0;
        Bucket bucket;
        bool operator==(const Slot&) const = default;
    };
    // Ascending by number. Implicitly shared, so the copy a background save takes on
    // the main thread costs a reference per key; a key copies its slots only when it
    // changes while a save still holds them.
    using Series = QList<Slot>;
    // Key → its slots; a key without slots is not kept.
    using Table = std::map<QString, Series>;

    // The chart's colours, sRGB.
    struct Rgb {
        double red, green, blue;
    };
    static constexpr Rgb uploadColor{0.93, 0.42, 0.82};
    static constexpr Rgb downloadColor{0.36, 0.62, 1.0};

    static constexpr const char* wholeMachine = "*";

    // Loads and prunes `filePath`. A file that is there but does not decode is moved
    // aside as "<file>.unreadable", so the next save cannot destroy it.
    TrafficHistory(const Clock& clock, QString filePath, dispatch::Queues queues = {}, QObject* parent = nullptr);

    static TrafficHistory& shared();
    // "traffic.json" in the app's folder, the folder created when missing.
    static QString defaultFilePath();

    const Table& minutes() const { return minutes_; }
    const Table& hours() const { return hours_; }
    // Samples recorded, so that charts redraw.
    qint64 version() const { return version_; }
    // When the last background save started.
    const QDateTime& lastSave() const { return lastSave_; }

    // Adds one sample's bytes of `key`, also to "*"; nothing when neither is above 0.
    void add(const QString& key, std::int64_t down, std::int64_t up, const QDateTime& at);
    // After each merged sample: prunes and saves in the background at most once a minute.
    void didRecord();
    // Writes the file atomically; with `sync` before returning, else in the background.
    // Failures leave the old file.
    void save(bool sync);
    // Keeps the last 1440 minutes and 168 hours (and any in the future).
    void prune();
    // The range's points, oldest first; the last one is still filling.
    std::vector<Bucket> series(const QString& key, TrafficRange range, const QDateTime& now) const;
    // Every app key of the hour buckets, without "*".
    QStringList appKeys() const;
    // Bytes uploaded in the last 24 hours, and in each of the six 24-hour days before them.
    std::pair<std::uint64_t, std::array<std::uint64_t, 6>> uploadStats(const QString& key, const QDateTime& now) const;

    static std::int64_t minuteNumber(const QDateTime& t);
    // The file's JSON.
    static QByteArray encode(const Table& minutes, const Table& hours);
    // None when anything in it does not fit.
    static std::optional<std::pair<Table, Table>> decode(const QByteArray& data);

signals:
    void changed();

private:
    void load();

    const Clock& clock_;
    QString filePath_;
    dispatch::Queues queues_;
    Table minutes_;
    Table hours_;
    qint64 version_ = 0;
    QDateTime lastSave_;
};

} // namespace tavimo
