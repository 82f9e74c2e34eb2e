// The sixteen cleanup categories and the rules that find their items.
#include "disk/DiskCleaner.h"
#include "disk/DisplayPath.h"

#include "disk/AutoCleanCategories.h"
#include "disk/FolderEntries.h"
#include "disk/TrashMoves.h"

#include "platform/Clock.h"
#include "platform/FileFacts.h"
#include "platform/FolderReader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tavimo {

namespace {

// The smallest category worth offering.
constexpr std::int64_t kMinimumCategoryBytes = 1'000'000;

// The fixed part of a category: its texts and flags. The items and their size are added in
// scanCategories(), which pairs a row with its list by position.
struct CategoryKind {
    // Key under which autoCleanCategories() files the name; it also goes unchanged into the
    // scanned category.
    const char* id;
    // For the counted categories the prefix the item count follows: "Old downloads (".
    const char* name;
    // When set, scanCategories() appends the number of items and a closing bracket, so the name
    // must end in an open one: "Old downloads (" with 12 items becomes "Old downloads (12)".
    bool counted;
    const char* icon;
    const char* help;
    // The weekly cleanup may clean it.
    bool automatic = false;
};

// The order of the rows is a contract: row i describes the i-th list appended in scanCategories().
// A row that is added, moved or dropped needs the same change there, or items appear under another
// category's name and help. Rows that leave out the last value are not automatic, through the
// member's default.
const CategoryKind kKinds[] = {
    {"caches", "App caches", false, "shippingbox",
     "Temporary files apps keep so they load faster. Apps rebuild them when needed. Quit your apps first for the "
     "best result.", true},
    {"logs", "Logs", false, "doc.text", "Diagnostic logs written by apps. Safe to remove.", true},
    {"xcode", "Xcode build files", false, "hammer",
     "Build products and caches from Xcode. Rebuilt the next time you build.", true},
    {"resolve", "DaVinci Resolve cache", false, "film",
     "Render cache files. DaVinci Resolve re-creates them when you play or render the timeline.", true},
    {"downloads", "Old downloads (", true, "arrow.down.circle",
     "Files in Downloads you haven't opened or changed in 3 months. Not ticked by default \u2013 use the eye button "
     "to check them first."},
    {"screenshots", "Screenshots on Desktop (", true, "camera.viewfinder",
     "Screenshots and screen recordings saved to your Desktop. Not ticked by default \u2013 check them first."},
    {"backups", "iPhone and iPad backups", false, "iphone",
     "Local backups of your devices. Only remove them if you back up to iCloud or don't need them. Not ticked by "
     "default."},
    {"containercaches", "App Store app caches", false, "shippingbox.fill",
     "Caches that App Store apps keep inside their own folders. Apps rebuild them when needed. macOS may ask once "
     "whether Tavimo can look at other apps' data.", true},
    {"devcaches", "Developer caches", false, "terminal",
     "Download caches from npm, Yarn, Gradle, Bun and other tools. They fill up again only with what your projects "
     "use.", true},
    {"aicaches", "AI model download caches", false, "brain",
     "Models downloaded by Python AI tools (Hugging Face, PyTorch, Whisper\u2026). They download again the next time a "
     "tool needs them, which can take a while. Not ticked by default. Ollama models are managed in the VRAM tab."},
    {"ipsw", "iPhone and iPad software updates", false, "arrow.down.app",
     "Copies of iOS and iPadOS downloaded to update a device. Downloaded again if a device ever needs one."},
    {"maildownloads", "Mail attachment copies", false, "paperclip",
     "Copies Mail makes when you open an attachment. The attachments stay in your emails."},
    {"adobecache", "Adobe media cache", false, "film.stack",
     "Premiere Pro and After Effects preview and audio cache. They re-create it when you open a project.", true},
    {"xcodeextras", "Xcode archives and simulators", false, "iphone.gen3",
     "Old app archives and iPhone simulators. Remove them only if you don't need to re-submit those builds. Not "
     "ticked by default."},
    {"projectbuilds", "Project build folders (", true, "hammer.circle",
     "Build folders inside your projects (.build, node_modules, target, DerivedData). The next build re-creates "
     "them, so it takes longer once. Python environments are never touched. Not ticked by default."},
    {"oldbackups", "Old backups (", true, "clock.arrow.circlepath",
     "Backups made while updating your projects (_old folders) and earlier Tavimo versions kept by its updates (the "
     "newest is kept). Not ticked by default \u2013 check them first."},
};

// Plain joining with one slash; neither part is cleaned, so the relative part must not begin with
// a slash of its own.
QString inFolder(const QString& folder, const QString& relative) { return folder + QLatin1Char('/') + relative; }

// The entries of each listed folder that exists, one folder after another.
QStringList entriesOfEach(const QString& base, std::initializer_list<const char*> relatives) {
    QStringList found;
    for (const char* r : relatives) found << folderEntries(inFolder(base, QString::fromUtf8(r)));
    return found;
}

// The folders that stand for one Mac folder: its own name in home, then this system's
// counterparts; a folder at or below one listed before is left out, so no entry is
// found twice.
QStringList distinctFolders(const QString& home, const char* macName, const QStringList& here) {
    QStringList folders;
    for (const QString& f : QStringList{inFolder(home, QString::fromUtf8(macName))} + here) {
        // Cleaning drops doubled and trailing slashes and resolves dots, so two spellings of one
        // folder compare alike.
        const QString clean = QDir::cleanPath(f);
        if (!isAtOrBelow(clean, folders)) folders << clean;
    }
    return folders;
}

// Without a relative path the folders themselves are listed; with one, only that subfolder of
// each. For the folders /a and /b and "CacheClip" it lists /a/CacheClip, then /b/CacheClip.
QStringList entriesOfAll(const QStringList& folders, const QString& relative = {}) {
    QStringList found;
    for (const QString& f : folders) found << folderEntries(relative.isEmpty() ? f : inFolder(f, relative));
    return found;
}

// Untouched for 90 days: neither changed nor opened since the cut-off. An entry
// whose dates cannot be read counts as used now.
QStringList oldDownloads(const QStringList& downloads, const Clock& clock) {
    // Read once, so that one moment serves both the cut-off and the entries without a readable
    // date, however long the loop takes.
    const QDateTime now = clock.now();
    // 90 days of 86,400 seconds each make 7,776,000. Taken at noon UTC on 30 June, the cut-off is
    // noon UTC on 1 April.
    const QDateTime cutoff = now.addSecs(-7'776'000);
    QStringList old;
    for (const QString& path : entriesOfAll(downloads)) {
        const QFileInfo info(path);
        // Ends up as the later of the two dates, skipping one that is invalid. A file changed 200
        // days ago but opened 10 days ago counts as used 10 days ago and is not old.
        QDateTime lastUse;
        for (const QDateTime& t : {info.fileTime(QFileDevice::FileModificationTime),
                                   info.fileTime(QFileDevice::FileAccessTime)})
            if (t.isValid() && (!lastUse.isValid() || t > lastUse)) lastUse = t;
        if (!lastUse.isValid()) lastUse = now;
        // Strictly before: an entry last used exactly at the cut-off is not yet old.
        if (lastUse < cutoff) old << path;
    }
    return old;
}

QStringList screenshots(const QStringList& desktops) {
    QStringList found;
    for (const QString& path : entriesOfAll(desktops)) {
        const QString name = lastPathComponent(path);
        // The space at the end of each prefix matters: "Screenshot 1.png" matches, while a folder
        // named "Screenshots" does not. The comparison is case-sensitive and looks only at the
        // Desktop's own entries, not inside its folders.
        if (name.startsWith(QLatin1String("Screenshot ")) || name.startsWith(QLatin1String("Screen Shot ")) ||
            name.startsWith(QLatin1String("Screen Recording ")))
            found << path;
    }
    return found;
}

// Lists in two steps: first the containers, then what each one keeps in its cache folder. The
// items are the entries inside, so the cache folder of a container is never an item itself.
QStringList containerCaches(const QString& home) {
    QStringList found;
    for (const QString& container : folderEntries(inFolder(home, QStringLiteral("Library/Containers"))))
        found << folderEntries(inFolder(container, QStringLiteral("Data/Library/Caches")));
    return found;
}

// The cache folders' entries, sorted: AI models, developer tools' downloads, and what
// apps keep. On a Mac ~/.cache is the command-line tools' own; where it is the system's
// cache folder, only the known tools' entries there are theirs.
struct CacheEntries {
    // Joined to the entries of Library/Caches in the first category.
    QStringList apps;
    // Appended by developerCaches() to the fixed tool folders.
    QStringList tools;
    QStringList ai;
};

// Puts each entry into exactly one list, so that the three categories fed from here never offer or
// count the same entry twice. The AI names are tested first and win in every folder.
CacheEntries cacheEntries(const QString& home, const QStringList& systemCaches) {
    CacheEntries found;
    for (const QString& folder : distinctFolders(home, ".cache", systemCaches)) {
        // Decides where an unknown name goes. If ~/.cache is the system's cache folder, "pip" in
        // it is a tool's, "huggingface" an AI model's and "foo" an app's. If it is not, "foo"
        // counts as a tool's as well.
        const bool apps = systemCaches.contains(folder);
        for (const QString& path : folderEntries(folder)) {
            // Both name lists are in lower case, so the folder's name is lowered before the
            // lookup.
            const QString name = lastPathComponent(path).toLower();
            if (DiskCleaner::aiCacheNames().contains(name)) found.ai << path;
            else if (!apps || DiskCleaner::toolCacheNames().contains(name)) found.tools << path;
            else found.apps << path;
        }
    }
    return found;
}

QStringList developerCaches(const QString& home, const QStringList& cacheTools) {
    QStringList found;
    for (const char* r : {".npm/_cacache", ".yarn/berry/cache", ".gradle/caches", ".bun/install/cache"}) {
        const QString folder = inFolder(home, QString::fromUtf8(r));
        // Here the folder itself is the item, not its entries. A missing one must be dropped by
        // hand, as no listing does it.
        if (QFileInfo::exists(folder)) found << folder;
    }
    return found << cacheTools;
}

// The marker file a build folder's parent must hold; empty when it needs none.
std::optional<QString> buildMarker(const QString& name) {
    if (name == QLatin1String(".build")) return QStringLiteral("Package.swift");
    if (name == QLatin1String("node_modules")) return QStringLiteral("package.json");
    if (name == QLatin1String("target")) return QStringLiteral("Cargo.toml");
    if (name == QLatin1String("DerivedData")) return QString();
    // No value means the name is not a build folder at all, which differs from the empty string of
    // DerivedData. Callers must test for a value before they look at the text.
    return std::nullopt;
}

// Level 1 holds the root's own entries; nothing below level 6 is examined.
void walkProjects(const QString& folder, int level, DiskCleaner::ProjectFolders& out) {
    // One listing gives both the folders to look at and the marker files beside them.
    QStringList folders;
    // Holds files and folders alike. It must be complete before any folder is judged, because a
    // marker may be listed after the build folder that needs it.
    QSet<QString> names;
    FolderReader::system().list(folder, [&](const FolderReader::Entry& e) {
        names.insert(e.name);
        if (e.type == FolderReader::Entry::Type::folder || e.type == FolderReader::Entry::Type::package)
            folders << e.name;
        return true;
    });
    for (const QString& name : std::as_const(folders)) {
        const QString path = inFolder(folder, name);
        const std::optional<QString> marker = buildMarker(name);
        // "target" beside a Cargo.toml is a build folder. Without that file it falls through the
        // branches and is entered like an ordinary folder, whereas ".build" without Package.swift
        // ends in the branch for hidden names.
        if (marker && (marker->isEmpty() || names.contains(*marker))) {
            // Taken whole and not entered, so a node_modules deeper inside it is not listed and
            // measured a second time.
            out.builds << path;
        } else if (name == QLatin1String("_old")) {
            // Also taken whole: build folders inside a backup belong to the backup and do not
            // appear as items of their own.
            out.backups << path;
        } else if (name.startsWith(u'.') || name == QLatin1String("venv") || name == QLatin1String("site-packages")) {
            // Hidden folders and Python environments are never entered.
        } else if (level < 6) {
            // Folders at level 6 are still matched against the names above, but ordinary ones
            // there are not opened. This also bounds the depth of the recursion.
            walkProjects(path, level + 1, out);
        }
    }
}

} // namespace

// Derived from the table once, on first use, so the flag in a row is the only switch. The name is
// copied as it stands, which works because no automatic row is counted; a counted one would show
// its open bracket here.
const QMap<QString, QString>& autoCleanCategories() {
    static const QMap<QString, QString> names = [] {
        QMap<QString, QString> m;
        for (const CategoryKind& kind : kKinds)
            if (kind.automatic) m.insert(QString::fromUtf8(kind.id), QString::fromUtf8(kind.name));
        return m;
    }();
    return names;
}

// Names must be added in lower case, because cacheEntries() compares them with a lowered folder
// name. A name in both this list and toolCacheNames() counts as AI.
const QStringList& DiskCleaner::aiCacheNames() {
    static const QStringList names{QStringLiteral("huggingface"), QStringLiteral("torch"), QStringLiteral("whisper"),
                                   QStringLiteral("lm-studio"),   QStringLiteral("ollama"), QStringLiteral("mlx"),
                                   QStringLiteral("comfyui")};
    return names;
}

// Also lower case. The list only matters inside the system's cache folders; elsewhere
// cacheEntries() treats every entry that is not AI as a tool's.
const QStringList& DiskCleaner::toolCacheNames() {
    static const QStringList names{
        QStringLiteral("pip"),         QStringLiteral("pypoetry"),      QStringLiteral("pipenv"),
        QStringLiteral("uv"),          QStringLiteral("pre-commit"),    QStringLiteral("yarn"),
        QStringLiteral("pnpm"),        QStringLiteral("node-gyp"),      QStringLiteral("deno"),
        QStringLiteral("bun"),         QStringLiteral("go-build"),      QStringLiteral("golangci-lint"),
        QStringLiteral("bazel"),       QStringLiteral("ccache"),        QStringLiteral("sccache"),
        QStringLiteral("composer"),    QStringLiteral("typescript"),    QStringLiteral("ms-playwright"),
        QStringLiteral("puppeteer"),   QStringLiteral("cypress"),       QStringLiteral("electron"),
        QStringLiteral("electron-builder"), QStringLiteral("zig"),      QStringLiteral("clangd"),
        QStringLiteral("coursier"),    QStringLiteral("jdtls"),         QStringLiteral("cargo"),
        QStringLiteral("rustup"),      QStringLiteral("mypy"),          QStringLiteral("ruff"),
    };
    return names;
}

// Relative to the home folder; findProjectFolders() puts the home path in front.
const QStringList& DiskCleaner::projectRoots() {
    static const QStringList roots{QStringLiteral("Desktop"), QStringLiteral("Documents"),
                                   QStringLiteral("Developer"), QStringLiteral("Projects"),
                                   QStringLiteral("Code"),      QStringLiteral("GitHub"),
                                   QStringLiteral("Velmora Projects")};
    return roots;
}

DiskCleaner::ProjectFolders DiskCleaner::findProjectFolders() const {
    ProjectFolders out;
    // The Mac's roots, then this system's own Desktop and Documents where they go by other names.
    QStringList roots;
    for (const QString& root : projectRoots()) roots << inFolder(home_, root);
    // The list grows while it is tested, so each folder is compared with the Mac roots and with
    // those added just before. A tree already covered by a root is not walked again, which would
    // list its build folders twice.
    for (const QString& root : userFolders_.desktop + userFolders_.documents)
        if (!isAtOrBelow(root, roots)) roots << root;
    for (const QString& root : std::as_const(roots)) walkProjects(root, 1, out);

    // Earlier versions of the app kept by its updates: all but the newest.
    QList<QPair<QDateTime, QString>> versions;
    // These lie in the app's own support folder, outside the project walk, but end up in the same
    // list as the _old folders.
    for (const QString& path : folderEntries(appSupport_))
        if (lastPathComponent(path).startsWith(QLatin1String("before_update_"))) versions.append({creationDate(path), path});
    // Newest first, which the loop below relies on. Versions with equal dates stay in the order of
    // the listing.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Starting at 1 leaves out the newest. Of versions made on 1, 5 and 9 March, the one of 9
    // March stays and the other two are listed; with one version or none the loop does not run.
    for (qsizetype i = 1; i < versions.size(); ++i) out.backups << versions[i].second;
    return out;
}

QList<DiskCleaner::Category> DiskCleaner::scanCategories() const {
    const QString library = inFolder(home_, QStringLiteral("Library"));
    const UserFolders& u = userFolders_;
    // Read once up front, because its three lists go into three different categories.
    const CacheEntries caches = cacheEntries(home_, u.caches);
    // One list for each row of kKinds, in the same order. A rule that finds nothing must still
    // append its empty list, or all later lists move up one row.
    QList<QStringList> found;
    // The entries are offered rather than the Caches folder, so the folder itself is not an item.
    found << folderEntries(inFolder(library, QStringLiteral("Caches"))) + caches.apps;
    found << folderEntries(inFolder(library, QStringLiteral("Logs")));
    found << entriesOfEach(library, {"Developer/Xcode/DerivedData", "Developer/Xcode/iOS DeviceSupport",
                                     "Developer/CoreSimulator/Caches", "Developer/Xcode/watchOS DeviceSupport",
                                     "Developer/Xcode/tvOS DeviceSupport"});
    found << entriesOfAll(distinctFolders(home_, "Movies", u.movies), QStringLiteral("CacheClip"));
    found << oldDownloads(distinctFolders(home_, "Downloads", u.downloads), clock_);
    found << screenshots(distinctFolders(home_, "Desktop", u.desktop));
    found << folderEntries(inFolder(library, QStringLiteral("Application Support/MobileSync/Backup")));
    found << containerCaches(home_);
    found << developerCaches(home_, caches.tools);
    found << caches.ai;
    found << entriesOfEach(home_, {"Library/iTunes/iPhone Software Updates", "Library/iTunes/iPad Software Updates",
                                   "Library/iTunes/iPod Software Updates"});
    found << folderEntries(inFolder(library, QStringLiteral("Containers/com.apple.mail/Data/Library/Mail Downloads")));
    found << entriesOfEach(home_, {"Library/Application Support/Adobe/Common/Media Cache Files",
                                   "Library/Application Support/Adobe/Common/Media Cache"});
    found << entriesOfEach(home_, {"Library/Developer/Xcode/Archives", "Library/Developer/CoreSimulator/Devices"});
    // One walk through the projects fills the last two categories.
    const ProjectFolders projects = findProjectFolders();
    found << projects.builds << projects.backups;

    static_assert(std::size(kKinds) == 16);
    // Checked in debug builds only, and only the number: two lists swapped above would pass
    // unnoticed.
    Q_ASSERT(found.size() == qsizetype(std::size(kKinds)));
    QList<Category> categories;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const CategoryKind& kind = kKinds[i];
        Category c;
        c.id = QString::fromUtf8(kind.id);
        c.name = QString::fromUtf8(kind.name);
        // Counted before measuring: a category may still be too small to offer.
        if (kind.counted) c.name += QString::number(found[i].size()) + QLatin1Char(')');
        c.icon = QString::fromUtf8(kind.icon);
        c.help = QString::fromUtf8(kind.help);
        c.items = found[i];
        // Adds up allocated size, the space taken on disk, rather than the length of the files.
        for (const QString& item : std::as_const(c.items)) c.size += folderAllocatedSize(item, files_);
        // A category of 999,999 bytes is left out and one of 1,000,000 is offered.
        if (!c.items.isEmpty() && c.size >= kMinimumCategoryBytes) categories << c;
    }
    return categories;
}

} // namespace tavimo
