#include "disk/SystemCleaner.h"

#include "disk/DiskCleaner.h"
#include "disk/Ticks.h"
#include "disk/VariantList.h"

#include "platform/Clock.h"
#include "platform/CommandRunner.h"
#include "platform/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <unistd.h>

namespace tavimo {

namespace {

constexpr qint64 kWeekSeconds = 604800;
constexpr qint64 kSmallestItem = 1000000;

// A folder's direct entries, hidden ones included, in the order the file system
// gives them; none for a folder that cannot be listed.
QFileInfoList entriesOf(const std::optional<QString>& folder) {
    if (!folder) return {};
    return QDir(*folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Unsorted);
}

bool isRotatedLog(const QFileInfo& entry) {
    static const QRegularExpression numbered(QStringLiteral("\\.[0-9]+$"));
    const QString ext = entry.suffix().toLower();
    return ext == QLatin1String("gz") || ext == QLatin1String("bz2") || ext == QLatin1String("zip") ||
           numbered.match(entry.fileName()).hasMatch();
}

bool isInstallerApp(const QString& name) {
    return name.startsWith(QLatin1String("Install macOS")) && QFileInfo(name).suffix() == QLatin1String("app");
}

} // namespace

SystemCleaner::SystemCleaner(Services services, QObject* parent)
    : QObject(parent),
      platform_(services.platform ? *services.platform : SystemCleanupPlatform::system()),
      runner_(services.runner ? *services.runner : CommandRunner::system()),
      files_(services.files ? *services.files : FileFacts::system()),
      clock_(services.clock ? *services.clock : Clock::system()),
      disk_(services.disk),
      home_(QDir::cleanPath(services.home.isEmpty() ? QDir::homePath() : services.home)),
      uid_(services.uid.value_or(std::uint32_t(::getuid()))),
      queues_(pending_.guard(std::move(services.queues))) {}

// The scan and the run read the members: let neither outlive the cleaner.
SystemCleaner::~SystemCleaner() { pending_.close(); }

SystemCleaner& SystemCleaner::shared() {
    static SystemCleaner cleaner{Services{}};
    return cleaner;
}

QVariantList SystemCleaner::itemsVariant() const { return variantList(items_); }

qint64 SystemCleaner::selectedBytes() const {
    qint64 sum = 0;
    for (const Item& item : items_)
        if (item.selected) sum += item.size;
    return sum;
}

bool SystemCleaner::hasPurgeableSpace() const { return platform_.purgeCommand().has_value(); }

bool SystemCleaner::hasSelection() const {
    for (const Item& item : items_)
        if (item.selected && (!item.files.isEmpty() || !item.snapshots.isEmpty())) return true;
    return false;
}

void SystemCleaner::setSelected(const QString& id, bool selected) {
    if (setTick(items_, &Item::id, id, selected)) emit changed();
}

void SystemCleaner::scan() {
    if (isScanning_) return;
    isScanning_ = true;
    emit changed();
    refreshStatus();
    queues_.background([this] {
        QList<Item> found = buildItems();
        queues_.main(this, [this, found = std::move(found)]() mutable {
            // Ticks given while the scan ran count too.
            keepTicks(found, items_);
            items_ = std::move(found);
            isScanning_ = false;
            emit changed();
        });
    });
}

void SystemCleaner::refreshStatus() {
    const std::optional<SystemCleanupPlatform::Capacity> capacity = platform_.homeCapacity(home_);
    const std::int64_t purgeable = capacity ? capacity->importantUsage - capacity->available : 0;
    const std::int64_t bytes = purgeable < 1 ? 0 : purgeable;
    const bool access = probeFullDiskAccess();
    if (bytes == purgeableBytes_ && access == hasFullDiskAccess_) return;
    purgeableBytes_ = bytes;
    hasFullDiskAccess_ = access;
    emit changed();
}

bool SystemCleaner::probeFullDiskAccess() const {
    for (const char* relative : {"Library/Safari", "Library/Mail", "Library/Messages"}) {
        const QString folder = home_ + QLatin1Char('/') + QLatin1String(relative);
        if (!QFileInfo::exists(folder)) continue;
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) return false;
        ::closedir(dir);
        return true;
    }
    return true;
}

QDateTime SystemCleaner::lastTouched(const QDateTime& modified, const QDateTime& accessed, const QDateTime& now) {
    if (!modified.isValid()) return accessed.isValid() ? accessed : now;
    if (!accessed.isValid()) return modified;
    return std::max(modified, accessed);
}

QList<SystemCleaner::Item> SystemCleaner::buildItems() const {
    const Roots roots = platform_.roots();
    QList<Item> list;

    Item caches{QStringLiteral("syscache"), QStringLiteral("System caches"), QStringLiteral("gearshape.2"),
                QStringLiteral("Caches macOS and installed apps keep for every user (in /Library/Caches). They're "
                               "rebuilt when needed. A few are protected by macOS and stay put."),
                {}, {}, 0, false, {}};
    for (const QFileInfo& e : entriesOf(roots.caches)) {
        const QString name = e.fileName();
        if (name == QLatin1String("com.apple.iconservices.store") || name == QLatin1String("com.apple.iconservices"))
            continue;
        caches.files << e.filePath();
    }
    addItem(list, std::move(caches), roots);

    Item logs{QStringLiteral("syslogs"), QStringLiteral("System logs and crash reports"),
              QStringLiteral("doc.text.magnifyingglass"),
              QStringLiteral("Crash reports and diagnostic logs from macOS and apps, and old rotated system logs. The "
                             "logs being written now are left alone."),
              {}, {}, 0, false, {}};
    for (const QFileInfo& e : entriesOf(roots.crashReports)) logs.files << e.filePath();
    const QString crashFolder = roots.crashReports ? standardizedPath(*roots.crashReports) : QString();
    for (const QFileInfo& e : entriesOf(roots.logs))
        if (standardizedPath(e.filePath()) != crashFolder) logs.files << e.filePath();
    for (const QFileInfo& e : entriesOf(roots.systemLogs))
        if (isRotatedLog(e)) logs.files << e.filePath();
    addItem(list, std::move(logs), roots);

    Item temp{QStringLiteral("temp"), QStringLiteral("Old temporary files"), QStringLiteral("clock.badge.xmark"),
              QStringLiteral("Temporary files and per-user caches macOS keeps in a hidden folder, that nothing has "
                             "touched for a week. Restarting the Mac also clears some of these."),
              {}, {}, 0, false, {}};
    const QDateTime now = clock_.now();
    const QDateTime weekAgo = now.addSecs(-kWeekSeconds);
    for (const QString& folder : roots.temporary)
        for (const QFileInfo& e : entriesOf(folder)) {
            // Only the user's own files: another user's are not the user's to clear.
            if (e.ownerId() != uid_) continue;
            if (lastTouched(e.lastModified(), e.lastRead(), now) < weekAgo) temp.files << e.filePath();
        }
    addItem(list, std::move(temp), roots);

    Item installers{QStringLiteral("installers"), QStringLiteral("macOS installers"),
                    QStringLiteral("square.and.arrow.down.on.square"),
                    QStringLiteral("\"Install macOS…\" apps left in Applications after an upgrade. Keep one only if "
                                   "you make USB installers. Not ticked by default."),
                    {}, {}, 0, false, {}};
    for (const QFileInfo& e : entriesOf(roots.applications))
        if (isInstallerApp(e.fileName())) installers.files << e.filePath();
    addItem(list, std::move(installers), roots);

    const QStringList snapshots = platform_.localSnapshots();
    Item snaps{QStringLiteral("snapshots"),
               QStringLiteral("Time Machine local snapshots (%1)").arg(snapshots.size()),
               QStringLiteral("clock.arrow.2.circlepath"),
               QStringLiteral("Hourly snapshots Time Machine keeps on this Mac between backups. macOS frees them by "
                              "itself when space runs low, and how much space they hold isn't shown. Removing them "
                              "deletes them (they can't go to the Trash); your Time Machine backups on the backup "
                              "disk aren't touched. Not ticked by default."),
               {}, snapshots, 0, false, {}};
    addItem(list, std::move(snaps), roots);
    return list;
}

void SystemCleaner::addItem(QList<Item>& list, Item item, const Roots& roots) const {
    QStringList kept;
    for (const QString& path : std::as_const(item.files)) {
        if (!isSafeToRemove(path, roots)) continue;
        const std::int64_t bytes = folderAllocatedSize(path, files_);
        kept << path;
        item.fileSizes << bytes;
        item.size += bytes;
    }
    item.files = std::move(kept);
    if (item.files.isEmpty() && item.snapshots.isEmpty()) return;
    if (item.size < kSmallestItem && item.snapshots.isEmpty()) return;
    list << std::move(item);
}

QString SystemCleaner::standardizedPath(const QString& path) { return QDir::cleanPath(path); }

const QStringList& SystemCleaner::protectedNameParts() {
    static const QStringList parts{
        QStringLiteral("iconservices"),       QStringLiteral("LaunchServices"),
        QStringLiteral("com.apple.mds"),      QStringLiteral("Spotlight"),
        QStringLiteral("com.apple.metadata"), QStringLiteral("com.apple.coresymbolicationd"),
        QStringLiteral("com.apple.dyld"),     QStringLiteral("com.apple.kext"),
        QStringLiteral("com.apple.bootstamps"), QStringLiteral("com.apple.TCC"),
    };
    return parts;
}

QStringList SystemCleaner::allowedRoots(const Roots& roots) {
    QStringList out;
    for (const std::optional<QString>& root : {roots.caches, roots.logs, roots.crashReports, roots.systemLogs})
        if (root) out << standardizedPath(*root);
    for (const QString& root : roots.temporary) out << standardizedPath(root);
    return out;
}

QStringList SystemCleaner::allowedRoots() const { return allowedRoots(platform_.roots()); }

bool SystemCleaner::isSafeToRemove(const QString& path) const { return isSafeToRemove(path, platform_.roots()); }

bool SystemCleaner::isSafeToRemove(const QString& path, const Roots& roots) {
    // A step up would make the moved path differ from the checked one (through a link
    // on the way), so any ".." refuses the path outright.
    if (!QDir::isAbsolutePath(path) || path.split(QLatin1Char('/')).contains(QLatin1String(".."))) return false;
    const QString standardized = standardizedPath(path);
    for (const char* prefix : {"/System", "/usr", "/bin", "/sbin"})
        if (standardized.startsWith(QLatin1String(prefix))) return false;
    const QFileInfo entry(standardized);
    if (entry.isSymLink()) return false;
    const QString name = entry.fileName();
    for (const QString& part : protectedNameParts())
        if (name.contains(part, Qt::CaseInsensitive)) return false;
    const QString parent = entry.path();
    if (roots.applications && parent == standardizedPath(*roots.applications)) return isInstallerApp(name);
    return allowedRoots(roots).contains(parent);
}

} // namespace tavimo
