// Folder growth between two scans of the same target, through one snapshot file per target.
#include "disk/DiskAdvisor.h"

#include "disk/DisplayPath.h"
#include "platform/Clock.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

namespace tavimo::DiskAdvisor {

namespace {

constexpr int kDeepestLevel = 4;
constexpr std::int64_t kRecordedBytes = 200'000'000;
// Growth is reported from exactly this many bytes up, while folders are recorded from 200 MB up,
// so one can be in the snapshot long before it can be reported.
constexpr std::int64_t kGrowthBytes = 500'000'000;
constexpr double kExplainedShare = 0.8;
constexpr qsizetype kGrowthKept = 5;
// Larger than any snapshot the four recorded levels can make.
constexpr qint64 kSnapshotLimit = 64 << 20;

struct Snapshot {
    QDateTime date;
    QHash<QString, std::int64_t> sizes;
};

// Records a folder under its path and goes down to its children. A node that fails a test ends its
// branch, so nothing below it is recorded either. growth() starts at depth 1 with the root's
// children, which leaves the root itself out.
void collectSizes(const MapNode& node, int depth, QHash<QString, std::int64_t>& sizes) {
    if (depth > kDeepestLevel || !node.isFolder || !node.url || node.size < kRecordedBytes) return;
    sizes.insert(*node.url, node.size);
    for (const MapNode::Ptr& child : node.children) collectSizes(*child, depth + 1, sizes);
}

std::optional<Snapshot> readSnapshot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    StrictJson json;
    const QJsonObject object = json.document(file.read(kSnapshotLimit));
    Snapshot s;
    s.date = json.date(object, QLatin1String("date"));
    const QJsonObject sizes = json.object(object, QLatin1String("sizes"));
    for (auto it = sizes.begin(); it != sizes.end() && json.ok(); ++it) s.sizes.insert(it.key(), json.integer(it.value()));
    // One bad value rejects the whole snapshot. Comparing with half a table would make the folders
    // missing from it look as if they had grown from nothing.
    if (!json.ok()) return std::nullopt;
    return s;
}

void writeSnapshot(const QString& path, const QDateTime& date, const QHash<QString, std::int64_t>& sizes) {
    QJsonObject sizesObject;
    for (auto it = sizes.begin(); it != sizes.end(); ++it) sizesObject.insert(it.key(), qint64(it.value()));
    const QJsonObject object{{QStringLiteral("date"), toReferenceSeconds(date)}, {QStringLiteral("sizes"), sizesObject}};
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile replaces the old snapshot only on commit(), so a write that fails halfway leaves
    // the previous one whole for the next scan.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace

QString snapshotPath(const QString& folder, const QString& targetId) {
    // The id becomes a plain file name: "/Volumes/Data" gives "_Volumes_Data.json", and the root
    // alone gives "main.json".
    const QString name = targetId == u"/" ? QStringLiteral("main") : QString(targetId).replace(u'/', u'_');
    return QDir(folder).filePath(name + QStringLiteral(".json"));
}

GrowthReport growth(const MapNode& root, const QString& targetId, const Context& context) {
    QHash<QString, std::int64_t> sizes;
    for (const MapNode::Ptr& child : root.children) collectSizes(*child, 1, sizes);
    const QString path = snapshotPath(context.historyFolder, targetId);
    // The old snapshot must be read before the next line replaces it. The first scan of a target
    // has none, so it only stores its sizes and reports nothing.
    const std::optional<Snapshot> previous = readSnapshot(path);
    writeSnapshot(path, context.now, sizes);
    if (!previous) return {};

    struct Candidate {
        QString path;
        std::int64_t delta;
    };
    std::vector<Candidate> candidates;
    for (auto it = sizes.begin(); it != sizes.end(); ++it) {
        // A folder absent from the old snapshot counts from zero, whether it is new or was under
        // the recorded 200 MB: one that went from 150 MB to 550 MB shows 550 MB of growth.
        const std::int64_t delta = it.value() - previous->sizes.value(it.key(), 0);
        if (delta >= kGrowthBytes) candidates.push_back({it.key(), delta});
    }
    // Deepest first, so a folder meets the subfolders already kept that explain its growth.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.path.size() > b.path.size(); });
    std::vector<Candidate> kept;
    for (const Candidate& c : candidates) {
        // The closing slash keeps "/a/bc" from counting as inside "/a/b".
        const QString inside = c.path + u'/';
        std::int64_t explained = 0;
        for (const Candidate& k : kept)
            if (k.path.startsWith(inside)) explained += k.delta;
        // A folder is kept only when its kept subfolders explain less than 80 % of its growth.
        // With 1000 MB of growth, a kept subfolder with 850 MB drops the folder, while one with
        // 700 MB leaves both in the list.
        if (double(explained) < kExplainedShare * double(c.delta)) kept.push_back(c);
    }
    std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) { return a.delta > b.delta; });

    GrowthReport report;
    report.since = previous->date;
    for (const Candidate& c : kept) {
        if (report.growth.size() == kGrowthKept) break;
        report.growth << Growth{QUuid::createUuid(), c.path.mid(c.path.lastIndexOf(u'/') + 1),
                                displayPath(c.path, context.home), c.delta};
    }
    return report;
}

} // namespace tavimo::DiskAdvisor
