// Cleanup suggestions for the tree of a finished disk-map scan.
#include "disk/DiskAdvisor.h"

#include "disk/DisplayPath.h"
#include "platform/FileUseDates.h"

#include <QSet>
#include <QUuid>
#include <algorithm>
#include <array>

namespace tavimo::DiskAdvisor {

namespace {

constexpr std::int64_t kBigFileBytes = 1'000'000'000;
constexpr qint64 kBigFileAgeSeconds = 15'552'000;  // 180 days
constexpr int kBigFilesKept = 15;
constexpr std::int64_t kOldDownloadBytes = 100'000'000;
constexpr qint64 kOldDownloadAgeSeconds = 7'776'000;  // 90 days
constexpr std::int64_t kModelBytes = 500'000'000;
constexpr qint64 kModelAgeSeconds = 2'592'000;  // 30 days
// Compared with a plain "greater than", so the store is offered from exactly 5 GB up.
constexpr std::int64_t kOllamaStoreBytes = 4'999'999'999;
constexpr std::int64_t kSuggestedBytes = 500'000'000;
constexpr qsizetype kSuggestionsKept = 6;

struct ModelLocation {
    const char* path;
    const char* name;
    // 0: the folder as a whole; 1: one level down; 2: two levels down.
    int kind;
};
constexpr std::array<ModelLocation, 4> kModelLocations{{
    {"/.lmstudio/models", "LM Studio", 2},
    {"/.cache/lm-studio/models", "LM Studio", 2},
    {"/.cache/huggingface/hub", "Hugging Face", 1},
    {"/.ollama/models", "Ollama", 0},
}};

// The titles hold a dash outside Latin-1 and must be read with fromUtf8(); the paths are plain
// ASCII and can go through QLatin1String.
struct LibraryFolder {
    const char* path;
    const char* title;
    const char* icon;
    std::int64_t minimum;
};
constexpr std::array<LibraryFolder, 3> kLibraryFolders{{
    {"/Library/Caches", "App caches – clean below", "shippingbox", 3'000'000'000},
    {"/Library/Developer", "Developer files – clean below", "hammer", 5'000'000'000},
    {"/Library/Application Support/MobileSync/Backup", "iPhone backups – clean below", "iphone", 2'000'000'000},
}};

// Folders of app data that hold mail stores, profiles and settings rather than
// documents: like the Library folders, never offered as big files to throw away.
constexpr std::array<const char*, 6> kAppDataFolders{
    {"/Library/", "/.local/share/", "/.config/", "/.var/app/", "/.mozilla/", "/.thunderbird/"}};

std::int64_t sizeOf(const QList<MapNode::Ptr>& nodes) {
    std::int64_t sum = 0;
    for (const MapNode::Ptr& n : nodes) sum += n->size;
    return sum;
}

void largestFirst(QList<MapNode::Ptr>& nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const MapNode::Ptr& a, const MapNode::Ptr& b) {
        return a->size > b->size;
    });
}

Suggestion make(const char* icon, QString title, QString detail, std::int64_t bytes, QList<MapNode::Ptr> nodes,
                std::optional<QString> reveal) {
    return Suggestion{QUuid::createUuid(), QString::fromUtf8(icon), std::move(title), std::move(detail),
                      bytes,               std::move(nodes),        std::move(reveal)};
}

} // namespace

// Takes the newest of three dates and passes over missing ones. A file modified in January, opened
// in March and added in April gives April, so an old file that arrived lately does not count as
// unused.
std::optional<QDateTime> lastUsedDate(const QString& path, const FileUseDates& dates) {
    const FileUseDates::Dates d = dates.dates(path);
    std::optional<QDateTime> latest;
    for (const std::optional<QDateTime>& candidate : {d.lastOpened, d.modified, d.added})
        if (candidate && (!latest || *candidate > *latest)) latest = candidate;
    return latest;
}

// The visitor cannot cut a branch short: returning early from it skips only that node, and the
// children are still visited.
void walk(const MapNode::Ptr& node, const std::function<void(const MapNode::Ptr&)>& visit) {
    visit(node);
    for (const MapNode::Ptr& child : node->children) walk(child, visit);
}

void collectFiles(const MapNode::Ptr& node, QList<MapNode::Ptr>& files) {
    walk(node, [&](const MapNode::Ptr& n) {
        if (!n->isFolder && n->url) files << n;
    });
}

// Asks for the dates of just the three largest files, which keeps the lookups few for a model made
// of many files. One recent date among them makes the whole model count as used.
std::optional<QDateTime> modelLastUse(const MapNode::Ptr& node, const FileUseDates& dates) {
    QList<MapNode::Ptr> files;
    collectFiles(node, files);
    largestFirst(files);
    std::optional<QDateTime> latest;
    for (const MapNode::Ptr& f : files.mid(0, 3))
        if (const std::optional<QDateTime> d = lastUsedDate(*f->url, dates); d && (!latest || *d > *latest)) latest = d;
    if (latest) return latest;
    // Reached when the node holds no file with a path, or when none of the three largest has a
    // date.
    if (node->url) return lastUsedDate(*node->url, dates);
    return std::nullopt;
}

QList<Suggestion> suggestions(const MapNode::Ptr& root, const Context& context) {
    const QString& home = context.home;
    const QDateTime& now = context.now;
    // The context's pointer starts out null and is dereferenced here, so the caller must set it.
    // The same goes for canRemove, since calling an empty std::function throws.
    const FileUseDates& dates = *context.dates;
    QList<Suggestion> out;

    // Big files not opened for six months.
    QStringList modelPrefixes;
    // Files in the model folders are left to the model steps further down, which judge a model as
    // a whole; here its files would be offered one by one.
    for (const ModelLocation& l : kModelLocations) modelPrefixes << home + QLatin1String(l.path) + u'/';
    const QDateTime bigFileCutoff = now.addSecs(-kBigFileAgeSeconds);
    QList<MapNode::Ptr> bigFiles;
    walk(root, [&](const MapNode::Ptr& n) {
        // The cheap tests come first, so canRemove is asked only about files of 1 GB or more.
        if (n->isFolder || !n->url || n->size < kBigFileBytes || !context.canRemove(*n->url)) return;
        const QString& path = *n->url;
        for (const char* folder : kAppDataFolders)
            if (path.contains(QLatin1String(folder))) return;
        for (const QString& prefix : modelPrefixes)
            if (path.startsWith(prefix)) return;
        const std::optional<QDateTime> used = lastUsedDate(path, dates);
        // A file without any date is left out, as nothing shows that it lies unused.
        if (used && *used < bigFileCutoff) bigFiles << n;
    });
    largestFirst(bigFiles);
    // Cut before the detail and the sum are made, so the count, the bytes and the files handed
    // over describe the same 15 at most.
    bigFiles = bigFiles.mid(0, kBigFilesKept);
    if (!bigFiles.isEmpty()) {
        const QString detail = bigFiles.size() == 1 ? bigFiles.first()->name
                                                    : QString::number(bigFiles.size()) + QStringLiteral(" files, biggest: ") +
                                                          bigFiles.first()->name;
        out << make("clock.arrow.circlepath", QStringLiteral("Big files not opened in 6+ months"), detail,
                    sizeOf(bigFiles), bigFiles, std::nullopt);
    }

    // Old downloads; one without any date counts as used now.
    if (const MapNode::Ptr downloads = findNode(home + QStringLiteral("/Downloads"), root)) {
        const QDateTime cutoff = now.addSecs(-kOldDownloadAgeSeconds);
        QList<MapNode::Ptr> old;
        // Only direct entries of the folder are looked at, and a subfolder is taken as a whole,
        // with its total size and its own dates. A file of 1 GB unused for 180 days can appear
        // both here and among the big files, so the bytes of different suggestions must not be
        // added up.
        for (const MapNode::Ptr& c : downloads->children)
            if (c->url && c->size >= kOldDownloadBytes && context.canRemove(*c->url) &&
                lastUsedDate(*c->url, dates).value_or(now) < cutoff)
                old << c;
        if (!old.isEmpty())
            out << make("arrow.down.circle", QStringLiteral("Old downloads"),
                        QString::number(old.size()) + QStringLiteral(" item") +
                            (old.size() == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" not opened in 3+ months"),
                        sizeOf(old), old, downloads->url);
    }

    // AI models not used for a month, and the Ollama store as a whole.
    const QDateTime modelCutoff = now.addSecs(-kModelAgeSeconds);
    QList<MapNode::Ptr> models;
    QSet<QString> locationNames;
    MapNode::Ptr ollama;
    for (const ModelLocation& l : kModelLocations) {
        // Null when the scanned tree does not hold the folder, for example after a scan of another
        // volume; the location is then passed over.
        const MapNode::Ptr node = findNode(home + QLatin1String(l.path), root);
        if (!node) continue;
        // The store is not split into models: it is remembered here and judged by its total size
        // after the loop.
        if (l.kind == 0) {
            ollama = node;
            continue;
        }
        QList<MapNode::Ptr> entries;
        for (const MapNode::Ptr& c : node->children)
            if (c->url) entries << c;
        // With two levels, the entries so far are only the folders around the models, so their
        // children take their place. For "models/a/b" the entry judged below is "b", not "a".
        if (l.kind == 2) {
            QList<MapNode::Ptr> inner;
            for (const MapNode::Ptr& publisher : std::as_const(entries))
                for (const MapNode::Ptr& c : publisher->children)
                    if (c->url) inner << c;
            entries = inner;
        }
        for (const MapNode::Ptr& e : std::as_const(entries)) {
            if (e->size < kModelBytes) continue;
            const std::optional<QDateTime> used = modelLastUse(e, dates);
            // The date must be known and older than the cutoff; a model without one is not
            // offered.
            if (!used || !(*used < modelCutoff)) continue;
            models << e;
            locationNames.insert(QString::fromUtf8(l.name));
        }
    }
    if (!models.isEmpty()) {
        largestFirst(models);
        // The set names LM Studio once though it has two locations. It has no fixed order, so the
        // names are sorted to keep the text the same from scan to scan.
        QStringList names(locationNames.begin(), locationNames.end());
        names.sort();
        out << make("brain", QStringLiteral("AI models not used in 30+ days"),
                    QString::number(models.size()) + QStringLiteral(" in ") + names.join(QStringLiteral(" and ")),
                    sizeOf(models), models, std::nullopt);
    }
    // This suggestion carries no nodes, only the folder to reveal: the user is told the command
    // that removes single models instead.
    if (ollama && ollama->size > kOllamaStoreBytes)
        out << make("brain.head.profile", QStringLiteral("Ollama models"),
                    QStringLiteral("Remove unused ones with: ollama rm <name>"), ollama->size, {}, ollama->url);

    // Big Library folders, cleaned in the cleanup list below the map.
    for (const LibraryFolder& f : kLibraryFolders) {
        const MapNode::Ptr node = findNode(home + QLatin1String(f.path), root);
        // A folder exactly at its minimum is still offered. Like the Ollama store, it is handed
        // over without nodes.
        if (!node || node->size < f.minimum) continue;
        out << make(f.icon, QString::fromUtf8(f.title), node->url ? displayPath(*node->url, home) : QString(), node->size,
                    {}, node->url);
    }

    // In effect this limits only the old downloads, as the other kinds start at 500 MB or more.
    // Three downloads of 150 MB make 450 MB and are dropped.
    out.removeIf([](const Suggestion& s) { return s.bytes < kSuggestedBytes; });
    std::stable_sort(out.begin(), out.end(), [](const Suggestion& a, const Suggestion& b) { return a.bytes > b.bytes; });
    // The steps above can yield seven suggestions at most: big files, downloads, models, the
    // Ollama store and three Library folders. With all seven, the smallest falls away.
    return out.mid(0, kSuggestionsKept);
}

} // namespace tavimo::DiskAdvisor
