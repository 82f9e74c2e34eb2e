/*
 * Holds the list of process changes in memory and mirrors it to a small JSON file. Adding,
 * removing and resetting edit the list under one lock and then write the whole list out. Reading
 * back goes the other way, through the decoder, and hands over what the file holds without loading
 * it into the list. A launch therefore has to read the file before it edits the list, because a
 * write replaces the file with this object's entries alone.
 */
#include "boost/ChangeJournal.h"

#include "platform/AppSupportFolder.h"
#include "platform/BootSession.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace tavimo {

namespace {

// These words are the file format: decode compares against the same spellings, so a changed word
// makes journals already on disk unreadable.
const char* kindText(ProcessChange::Kind kind) {
    switch (kind) {
    case ProcessChange::Kind::nice: return "nice";
    case ProcessChange::Kind::background: return "background";
    case ProcessChange::Kind::stopped: return "stopped";
    }
    return "";
}

const char* wayText(BackgroundChange::Way way) {
    switch (way) {
    case BackgroundChange::Way::unitWeight: return "unitWeight";
    case BackgroundChange::Way::ownScope: return "ownScope";
    case BackgroundChange::Way::ownGroup: return "ownGroup";
    }
    return "";
}

// Numbers that may not fit a double exactly are kept as decimal text.
std::optional<std::uint64_t> parseU64(const QString& text) {
    // A double is exact only up to 2^53, so 9007199254740993 stored as a JSON number would come
    // back as 9007199254740992. Empty text, stray characters and overflow clear ok.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return std::uint64_t(value);
}

// The start time tells a process from a later one with the same pid. The earlier values play no
// part, so one process can have one entry of each kind side by side.
bool sameEntry(const ProcessChange& e, std::int32_t pid, std::uint64_t start, ProcessChange::Kind kind) {
    return e.pid == pid && e.startTime == start && e.kind == kind;
}

} // namespace

ChangeJournal::ChangeJournal(QString path, QString bootID)
    : path_(std::move(path)), bootID_(std::move(bootID)), link_(std::make_shared<Link>()) {
    // Removers share the link and may outlive the journal, so this pointer is how they learn
    // whether it still exists.
    link_->journal = this;
}

ChangeJournal::~ChangeJournal() {
    // Waits for a remover that is in the middle of its work; later ones find null and do nothing.
    std::lock_guard guard(link_->lock);
    link_->journal = nullptr;
}

std::function<void()> ChangeJournal::remover(std::int32_t pid, std::uint64_t startTime, ProcessChange::Kind kind) {
    return [link = link_, pid, startTime, kind] {
        // Held during the whole removal, so the journal cannot be destroyed under it. The order is
        // the link's lock first, then lock_ inside remove; taking them the other way round
        // elsewhere could deadlock.
        std::lock_guard guard(link->lock);
        if (link->journal) link->journal->remove(pid, startTime, kind);
    };
}

ChangeJournal& ChangeJournal::shared() {
    static ChangeJournal journal(QDir(appSupportFolder()).filePath(QStringLiteral("process-changes.json")),
                                 bootSessionID());
    return journal;
}

bool ChangeJournal::add(const ProcessChange& change) {
    std::lock_guard guard(lock_);
    // A duplicate counts as success: a second nice entry with earlier value 10 leaves the first
    // one's 0 in place.
    for (const ProcessChange& e : entries_)
        if (sameEntry(e, change.pid, change.startTime, change.kind)) return true;
    // Added before writing because write encodes entries_ itself; the lock is held throughout, so
    // the entry taken back on failure is this one.
    entries_.push_back(change);
    if (write()) return true;
    // Not on file, so not made: the journal says only what the file says.
    entries_.pop_back();
    return false;
}

void ChangeJournal::remove(std::int32_t pid, std::uint64_t startTime, ProcessChange::Kind kind) {
    std::lock_guard guard(lock_);
    const auto removed = std::erase_if(entries_, [&](const ProcessChange& e) { return sameEntry(e, pid, startTime, kind); });
    // Without a match the file is left alone, so removing the same entry twice does no harm.
    if (removed > 0) write();
}

std::vector<ProcessChange> ChangeJournal::entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

void ChangeJournal::reset(std::vector<ProcessChange> entries) {
    std::lock_guard guard(lock_);
    entries_ = std::move(entries);
    write();
}

bool ChangeJournal::write() {
    // An empty list is kept as no file at all. A file that was already absent counts as success,
    // too.
    if (entries_.empty()) return QFile::remove(path_) || !QFileInfo::exists(path_);
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(path_).path());
    // Written whole to a new file that then replaces the old one, so that a crash in the
    // middle leaves the old journal or the new one, never a mix.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray data = encode(entries_, bootID_);
    if (file.write(data) != data.size()) {
        // Drops the partial new file, so the previous journal stays in place.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ChangeJournal::Left ChangeJournal::readLeft() const {
    QFile file(path_);
    // No file means nothing was left, which is a readable, empty result and not a failure.
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return {{}, false};
    const QByteArray data = file.readAll();
    // A file of another boot is read only as far as its boot, which makes it void.
    std::optional<std::vector<ProcessChange>> entries = decode(data, bootID_);
    if (!entries) return {{}, false};
    return {std::move(*entries), true};
}

QByteArray ChangeJournal::encode(const std::vector<ProcessChange>& entries, const QString& bootID) {
    QJsonArray list;
    for (const ProcessChange& e : entries) {
        QJsonObject o{{"pid", e.pid}, {"start", QString::number(e.startTime)}, {"kind", kindText(e.kind)}};
        // Fields beyond the common three are written just for the kind that uses them, and decode
        // asks for the same ones by kind; the two must change together.
        if (e.kind == ProcessChange::Kind::nice) o.insert(QStringLiteral("earlierNice"), e.earlierNice);
        if (e.kind == ProcessChange::Kind::background) {
            o.insert(QStringLiteral("way"), wayText(e.background.way));
            o.insert(QStringLiteral("unit"), e.background.unit);
            o.insert(QStringLiteral("from"), e.background.from);
            o.insert(QStringLiteral("earlierWeight"), QString::number(e.background.earlierWeight));
        }
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{"boot", bootID}, {"changes", list}}).toJson(QJsonDocument::Compact);
}

// All or nothing: one bad entry makes the result nullopt, while an empty vector means a valid
// journal with nothing to undo.
std::optional<std::vector<ProcessChange>> ChangeJournal::decode(const QByteArray& data, const QString& bootID) {
    StrictJson json;
    const QJsonObject root = json.document(data);
    const QString boot = json.string(root, QLatin1String("boot"));
    const QJsonArray list = json.array(root, QLatin1String("changes"));
    if (!json.ok()) return std::nullopt;
    if (boot != bootID) return std::vector<ProcessChange>{};
    std::vector<ProcessChange> entries;
    for (const QJsonValue& value : list) {
        const QJsonObject o = json.object(value);
        ProcessChange e;
        e.pid = std::int32_t(json.integer(o, QLatin1String("pid")));
        const std::optional<std::uint64_t> start = parseU64(json.string(o, QLatin1String("start")));
        const QString kind = json.string(o, QLatin1String("kind"));
        // Zero and negative ids address process groups in POSIX signal calls, so they are refused
        // as entries.
        if (!json.ok() || !start || e.pid <= 0) return std::nullopt;
        e.startTime = *start;
        if (kind == QLatin1String("nice")) {
            e.kind = ProcessChange::Kind::nice;
            // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to int;
            // 40 becomes 19.
            e.earlierNice = int(std::clamp<qint64>(json.integer(o, QLatin1String("earlierNice")), -20, 19));
        } else if (kind == QLatin1String("stopped")) {
            e.kind = ProcessChange::Kind::stopped;
        } else if (kind == QLatin1String("background")) {
            e.kind = ProcessChange::Kind::background;
            const QString way = json.string(o, QLatin1String("way"));
            e.background.unit = json.string(o, QLatin1String("unit"));
            e.background.from = json.string(o, QLatin1String("from"));
            const std::optional<std::uint64_t> weight = parseU64(json.string(o, QLatin1String("earlierWeight")));
            if (!weight) return std::nullopt;
            e.background.earlierWeight = *weight;
            if (way == QLatin1String("unitWeight")) e.background.way = BackgroundChange::Way::unitWeight;
            else if (way == QLatin1String("ownScope")) e.background.way = BackgroundChange::Way::ownScope;
            else if (way == QLatin1String("ownGroup")) e.background.way = BackgroundChange::Way::ownGroup;
            else return std::nullopt;
        } else {
            return std::nullopt;
        }
        // The check above ran before the fields of the particular kind were read; this one covers
        // those.
        if (!json.ok()) return std::nullopt;
        entries.push_back(e);
    }
    return entries;
}

} // namespace tavimo
