/*
 * Counts traffic per key in two tables at once, one with a slot per minute and one with a slot per
 * hour. add only changes the counts; didRecord then tells the views and, when over a minute has
 * passed since the last save, prunes and saves in the background. The constructor loads the file
 * and prunes it, while series and uploadStats read the tables for a given time. Each series stays
 * in ascending slot order, which the binary searches in slotOf and pruneTable need.
 */
#include "network/TrafficHistory.h"

#include "platform/AppSupportFolder.h"
#include "platform/Clock.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace tavimo {

namespace {

constexpr std::int64_t dayOfMinutes = 1440;
constexpr std::int64_t weekOfHours = 168;

// Plain division rounds towards zero, which would put times before 1970 into the wrong slot: -1 /
// 60 is 0, but minute -1 belongs to hour -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The slot of `number`, created (from zero) when missing; the series stays ascending.
TrafficBucket& slotOf(TrafficHistory::Series& series, std::int64_t number) {
    // Samples arrive in time order, so the slot is nearly always the last one.
    if (series.isEmpty() || series.constLast().number < number) {
        series.append(TrafficHistory::Slot{number, {}});
        return series.last().bucket;
    }
    if (series.constLast().number == number) return series.last().bucket;
    // A sample older than the last slot: finds its slot, or the place where a new one keeps the
    // order.
    const auto at = std::lower_bound(series.cbegin(), series.cend(), number,
                                     [](const TrafficHistory::Slot& s, std::int64_t n) { return s.number < n; });
    // Kept as an index, because inserting invalidates the iterators.
    const qsizetype index = at - series.cbegin();
    if (at == series.cend() || at->number != number) series.insert(index, TrafficHistory::Slot{number, {}});
    return series[index].bucket;
}

void addTo(TrafficHistory::Table& table, const QString& key, std::int64_t number, std::int64_t down, std::int64_t up) {
    TrafficBucket& bucket = slotOf(table[key], number);
    bucket.down += down;
    bucket.up += up;
}

// Drops the slots numbered below `oldest` and the keys left without slots.
void pruneTable(TrafficHistory::Table& table, std::int64_t oldest) {
    for (auto it = table.begin(); it != table.end();) {
        TrafficHistory::Series& series = it->second;
        const auto keep = std::lower_bound(series.cbegin(), series.cend(), oldest,
                                           [](const TrafficHistory::Slot& s, std::int64_t n) { return s.number < n; });
        if (keep != series.cbegin()) series.remove(0, keep - series.cbegin());
        // erase already returns the following entry, so the loop header must not advance.
        it = series.isEmpty() ? table.erase(it) : std::next(it);
    }
}

void appendJsonString(QByteArray& out, const QString& text) {
    out.append('"');
    // Goes through UTF-8 bytes. Bytes of characters beyond ASCII are 0x80 and up and pass
    // unchanged; without the unsigned cast they could be negative and be taken for control
    // characters.
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out.append("\\u00").append("0123456789abcdef"[(c >> 4) & 0xf]).append("0123456789abcdef"[c & 0xf]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

void appendTable(QByteArray& out, const TrafficHistory::Table& table) {
    out.append('{');
    bool firstKey = true;
    for (const auto& [key, series] : table) {
        if (!firstKey) out.append(',');
        firstKey = false;
        appendJsonString(out, key);
        out.append(":{");
        bool firstSlot = true;
        for (const TrafficHistory::Slot& slot : series) {
            if (!firstSlot) out.append(',');
            firstSlot = false;
            // JSON keys are strings, so a slot is written as "29000000":{"down":5,"up":2}.
            out.append('"').append(QByteArray::number(slot.number)).append("\":{\"down\":");
            out.append(QByteArray::number(slot.bucket.down)).append(",\"up\":");
            out.append(QByteArray::number(slot.bucket.up)).append('}');
        }
        out.append('}');
    }
    out.append('}');
}

std::optional<std::int64_t> slotNumber(const QString& text) {
    // At most 18 digits, which fit in 64 bits, so the conversion below cannot overflow.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,18}$"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    return text.toLongLong();
}

TrafficHistory::Table readTable(StrictJson& reader, const QJsonObject& object) {
    TrafficHistory::Table table;
    for (auto key = object.begin(); key != object.end() && reader.ok(); ++key) {
        const QJsonObject numbered = reader.object(key.value());
        TrafficHistory::Series series;
        series.reserve(numbered.size());
        for (auto slot = numbered.begin(); slot != numbered.end() && reader.ok(); ++slot) {
            const std::optional<std::int64_t> number = slotNumber(slot.key());
            // A failure ends both loops through reader.ok(), and decode then throws the tables
            // away.
            if (!number) reader.fail();
            const QJsonObject bucket = reader.object(slot.value());
            const std::int64_t down = reader.integer(bucket, QLatin1String("down"));
            const std::int64_t up = reader.integer(bucket, QLatin1String("up"));
            if (reader.ok()) series.append(TrafficHistory::Slot{*number, {down, up}});
        }
        // The object's keys come in text order, where "10" stands before "9"; the series must be
        // in number order.
        std::sort(series.begin(), series.end(),
                  [](const TrafficHistory::Slot& a, const TrafficHistory::Slot& b) { return a.number < b.number; });
        if (!series.isEmpty()) table.emplace(key.key(), std::move(series));
    }
    return table;
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a write
    // that breaks off leaves the former history in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace

QString trafficRangeText(TrafficRange range) {
    switch (range) {
    case TrafficRange::hour: return QStringLiteral("1h");
    case TrafficRange::day: return QStringLiteral("24h");
    case TrafficRange::week: return QStringLiteral("1w");
    }
    return {};
}

TrafficHistory::TrafficHistory(const Clock& clock, QString filePath, dispatch::Queues queues, QObject* parent)
    : QObject(parent), clock_(clock), filePath_(std::move(filePath)), queues_(std::move(queues)) {
    // Counts as a save, so the first periodic one comes more than a minute after the start.
    lastSave_ = clock_.now();
    load();
    // Drops what grew too old since the file was written.
    prune();
}

TrafficHistory& TrafficHistory::shared() {
    static TrafficHistory* instance = new TrafficHistory(Clock::system(), defaultFilePath());
    return *instance;
}

QString TrafficHistory::defaultFilePath() {
    const QString folder = appSupportFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("traffic.json"));
}

std::int64_t TrafficHistory::minuteNumber(const QDateTime& t) { return floorDiv(t.toMSecsSinceEpoch(), 60'000); }

void TrafficHistory::load() {
    QFile file(filePath_);
    // A file that cannot be opened, such as on the first run, leaves both tables empty.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    file.close();
    if (std::optional<std::pair<Table, Table>> tables = decode(data)) {
        minutes_ = std::move(tables->first);
        hours_ = std::move(tables->second);
        return;
    }
    // Kept for the user: the next save would otherwise overwrite a week of history.
    const QString aside = filePath_ + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an earlier copy has to go first.
    QFile::remove(aside);
    QFile::rename(filePath_, aside);
}

void TrafficHistory::add(const QString& key, std::int64_t down, std::int64_t up, const QDateTime& at) {
    // One positive direction is enough to record the sample.
    if (down <= 0 && up <= 0) return;
    const std::int64_t minute = minuteNumber(at);
    const std::int64_t hour = floorDiv(minute, 60);
    // Every sample also goes to the whole machine, so its total needs no summing over apps.
    // Callers must not pass that key themselves, or the sample would count twice.
    for (const QString& k : {key, QString::fromLatin1(wholeMachine)}) {
        addTo(minutes_, k, minute, down, up);
        addTo(hours_, k, hour, down, up);
    }
}

void TrafficHistory::didRecord() {
    ++version_;
    emit changed();
    const QDateTime now = clock_.now();
    // Exactly 60 seconds is not enough yet. Until the next save, new counts exist only in memory.
    if (lastSave_.msecsTo(now) <= 60'000) return;
    lastSave_ = now;
    prune();
    save(false);
}

void TrafficHistory::save(bool sync) {
    // Shares the slots with the maps; nothing is copied until the main thread changes a key.
    auto write = [path = filePath_, minutes = minutes_, hours = hours_] { writeFile(path, encode(minutes, hours)); };
    // With `sync` the file is written before save returns.
    if (sync)
        write();
    else
        queues_.background(std::move(write));
}

void TrafficHistory::prune() {
    const std::int64_t minute = minuteNumber(clock_.now());
    // The day chart reaches at most 95 * 15 + 14 = 1439 minutes back and the week chart 167 hours,
    // so what is kept covers both.
    pruneTable(minutes_, minute - dayOfMinutes);
    pruneTable(hours_, floorDiv(minute, 60) - weekOfHours);
}

// Gives a fixed number of points, oldest first and the one holding `now` last; times without
// traffic stay zero.
std::vector<TrafficBucket> TrafficHistory::series(const QString& key, TrafficRange range, const QDateTime& now) const {
    const std::int64_t minute = minuteNumber(now);
    std::int64_t first = 0;
    std::int64_t width = 1;
    std::size_t count = 0;
    const Table* table = &minutes_;
    switch (range) {
    case TrafficRange::hour:
        count = 60;
        first = minute - 59;
        break;
    case TrafficRange::day:
        count = 96;
        width = 15;
        // Starts on a quarter hour, so points keep their bounds as minutes pass. For minute 10007
        // the current quarter starts at 10005 and the first at 8580; the last point covers 10005
        // to 10019 and is still filling.
        first = minute - (minute - floorDiv(minute, 15) * 15) - 95 * 15;
        break;
    case TrafficRange::week:
        count = 168;
        table = &hours_;
        // 167 hours back plus the current one make 168 points.
        first = floorDiv(minute, 60) - 167;
        break;
    }
    std::vector<TrafficBucket> points(count);
    const auto found = table->find(key);
    // An unknown key gives a full row of zeros, not an empty one.
    if (found == table->end()) return points;
    const std::int64_t end = first + std::int64_t(count) * width;
    for (const Slot& slot : found->second) {
        if (slot.number < first || slot.number >= end) continue;
        // With a start of 8580 and a width of 15, minute 8600 falls into point 1.
        TrafficBucket& point = points[std::size_t((slot.number - first) / width)];
        point.down += slot.bucket.down;
        point.up += slot.bucket.up;
    }
    return points;
}

QStringList TrafficHistory::appKeys() const {
    QStringList keys;
    // Taken from the hours, which reach back a week; the minutes would miss an app idle for over a
    // day.
    for (const auto& entry : hours_)
        if (entry.first != QLatin1String(wholeMachine)) keys.append(entry.first);
    return keys;
}

// First the bytes sent in the last 24 hours, then those of the six days before, the most recent
// day first. Days are counted back from the current hour, not from midnight.
std::pair<std::uint64_t, std::array<std::uint64_t, 6>> TrafficHistory::uploadStats(const QString& key,
                                                                                   const QDateTime& now) const {
    std::pair<std::uint64_t, std::array<std::uint64_t, 6>> result{0, {}};
    const auto found = hours_.find(key);
    if (found == hours_.end()) return result;
    const std::int64_t hour = floorDiv(minuteNumber(now), 60);
    for (const Slot& slot : found->second) {
        const std::int64_t age = hour - slot.number;
        // Skips slots later than `now` and those over a week old; this also keeps the array index
        // below within 0 to 5.
        if (age < 0 || age > 167) continue;
        // A negative count becomes 0, as the unsigned cast would make it huge.
        const std::uint64_t up = std::uint64_t(std::max<std::int64_t>(slot.bucket.up, 0));
        if (age < 24)
            result.first += up;
        else
            result.second[std::size_t((age - 24) / 24)] += up;
    }
    return result;
}

QByteArray TrafficHistory::encode(const Table& minutes, const Table& hours) {
    QByteArray out;
    // An estimate for full series at about 40 bytes a slot, to spare repeated growing; the array
    // still grows if it falls short.
    out.reserve(qsizetype(64 + 40 * (minutes.size() * dayOfMinutes + hours.size() * weekOfHours)));
    out.append("{\"minutes\":");
    appendTable(out, minutes);
    out.append(",\"hours\":");
    appendTable(out, hours);
    out.append('}');
    return out;
}

std::optional<std::pair<TrafficHistory::Table, TrafficHistory::Table>> TrafficHistory::decode(const QByteArray& data) {
    StrictJson reader;
    const QJsonObject root = reader.document(data);
    const QJsonObject minutes = reader.object(root, QLatin1String("minutes"));
    const QJsonObject hours = reader.object(root, QLatin1String("hours"));
    if (!reader.ok()) return std::nullopt;
    std::pair<Table, Table> tables{readTable(reader, minutes), readTable(reader, hours)};
    // A fault in either table rejects both, so load never takes over half a history.
    if (!reader.ok()) return std::nullopt;
    return tables;
}

} // namespace tavimo
