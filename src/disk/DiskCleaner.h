#pragma once

#include "disk/BigFile.h"
#include "disk/CleanupCategory.h"
#include "disk/FolderTotal.h"
#include "disk/Leftover.h"
#include "disk/StorageSlice.h"
#include "platform/Dispatch.h"
#include "platform/UserFolders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavimo {

class ApfsContainers;
class Clock;
class FileFacts;
class InstalledApps;
class SystemSource;
class Trash;

// The Disk tab's cleanup: finds the cleanup categories of the home folder, keeps
// the user's ticks across scans, moves the ticked categories to the Trash behind
// the Trash guard, and keeps the home volume's free and total bytes and the
// storage breakdown. It searches the home folder for big files and leftovers, runs
// the routines' weekly cleanup and empties the Trash, the one place where it
// deletes anything; everything else goes to the Trash for the user to empty.
class DiskCleaner final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList categories READ categoriesVariant NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY changed)
    // Null when the Trash cannot be read.
    Q_PROPERTY(QVariant trashSize READ trashSizeVariant NOTIFY changed)
    Q_PROPERTY(qint64 freeBytes READ freeBytes NOTIFY changed)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY changed)
    // Empty when there is none.
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(QVariantList breakdown READ breakdownVariant NOTIFY changed)
    // The storage bar's full length; 0 when it follows the used fraction instead.
    Q_PROPERTY(qint64 barTotal READ barTotal NOTIFY changed)
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY changed)
    Q_PROPERTY(QVariantList bigFiles READ bigFilesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList folderTotals READ folderTotalsVariant NOTIFY changed)
    Q_PROPERTY(QVariantList leftovers READ leftoversVariant NOTIFY changed)
    Q_PROPERTY(bool isFindingBigFiles READ isFindingBigFiles NOTIFY changed)
    Q_PROPERTY(qint64 filesChecked READ filesChecked NOTIFY changed)

public:
    using Category = CleanupCategory;

    // What the cleaner reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes and fixture folders.
    struct Services {
        const FileFacts* files = nullptr;
        Trash* trash = nullptr;
        const SystemSource* system = nullptr;
        const Clock* clock = nullptr;
        const ApfsContainers* apfs = nullptr;
        const InstalledApps* apps = nullptr;
        // The user's home folder.
        QString home;
        // The app's own data folder, where its updates keep earlier versions.
        QString appSupport;
        // Left empty: the system's for the process's home; for another home, that
        // home's own settings.
        std::optional<UserFolders> userFolders;
        dispatch::Queues queues;
    };

    explicit DiskCleaner(Services services, QObject* parent = nullptr);
    ~DiskCleaner() override;

    static DiskCleaner& shared();

    const QString& home() const { return home_; }
    const QList<Category>& categories() const { return categories_; }
    bool isScanning() const { return isScanning_; }
    bool isWorking() const { return isWorking_; }
    std::optional<std::int64_t> trashSize() const { return trashSize_; }
    std::int64_t freeBytes() const { return freeBytes_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    const std::optional<QString>& message() const { return message_; }
    const QList<StorageSlice>& breakdown() const { return breakdown_; }
    std::int64_t barTotal() const { return barTotal_; }
    bool isMeasuring() const { return isMeasuring_; }
    const QList<BigFile>& bigFiles() const { return bigFiles_; }
    const QList<FolderTotal>& folderTotals() const { return folderTotals_; }
    const QList<Leftover>& leftovers() const { return leftovers_; }
    bool isFindingBigFiles() const { return isFindingBigFiles_; }
    std::int64_t filesChecked() const { return filesChecked_; }

    // Starts a category scan in the background unless one runs.
    Q_INVOKABLE void scan();
    // The categories found now, unticked, in table order; blocks, any thread.
    QList<Category> scanCategories() const;
    // Ticks or unticks the first category with `id`; an unknown id changes nothing.
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE qint64 selectedBytes() const;
    // Moves the items of the ticked categories to the Trash in the background, then
    // measures again and reports in `message`.
    Q_INVOKABLE void cleanSelected();
    Q_INVOKABLE void refreshCapacity();
    Q_INVOKABLE double usedFraction() const;

    // Measures the storage breakdown in the background unless a measurement runs.
    Q_INVOKABLE void measureStorage();
    // The startup APFS container's figures; none where there is none. Blocks.
    struct ApfsUsage {
        std::int64_t capacityCeiling = 0;
        std::int64_t system = 0;
        std::int64_t dataUsed = 0;
        bool operator==(const ApfsUsage&) const = default;
    };
    std::optional<ApfsUsage> apfsUsage() const;
    // The volume roles whose volumes count as the operating system.
    static const QStringList& systemVolumeRoles();

    // Searches the home folder in the background unless a search runs.
    Q_INVOKABLE void findBigFiles(qint64 minSize);
    // What one search finds; `progress` hears the count of visited items every 2,000.
    struct HomeSearch {
        QList<BigFile> bigFiles;
        // Every big file found, largest first: what the folder totals count.
        QList<BigFile> allBigFiles;
        QList<Leftover> leftovers;
        QList<FolderTotal> folderTotals;
        std::int64_t checked = 0;
    };
    HomeSearch searchHome(std::int64_t minSize, const std::function<void(std::int64_t)>& progress = {}) const;
    // Moves one big file to the Trash; library packages and guarded paths stay.
    void trashBigFile(const BigFile& file);
    Q_INVOKABLE void setLeftoverSelected(const QString& url, bool selected);
    Q_INVOKABLE void trashSelectedLeftovers();
    Q_INVOKABLE qint64 selectedLeftoverBytes() const;
    Q_INVOKABLE qint64 leftoverBytes() const;
    // Another list moved `paths` to the Trash: takes what lies at or below each of them
    // out of the big files, the folder totals, the leftovers (with the copies of a
    // moved file) and the categories, then measures the categories and the Trash again.
    void forgetTrashed(const QStringList& paths);

    // An installed app: its display name and the key its installers are matched by.
    struct InstalledApp {
        QString key;
        QString name;
        bool operator==(const InstalledApp&) const = default;
    };
    // Apps whose key has at least 4 letters, longest key first. Blocks.
    QList<InstalledApp> installedApps() const;
    // Only the letters of `name`, of any script, lower-cased.
    static QString appNameKey(const QString& name);
    // A file the walk found, with its allocated size and its identity on the disk.
    struct Candidate {
        QString path;
        std::int64_t size = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        // Bytes of content.
        std::int64_t length = 0;
    };
    // Installers of installed apps, unpacked zips and copies of equal content, largest
    // first. Blocks.
    QList<Leftover> findLeftovers(const QList<Candidate>& installers, const QList<Candidate>& zips,
                                  const QList<Candidate>& duplicates) const;
    QList<FolderTotal> totalsByTopFolder(const QList<BigFile>& files) const;
    static const QSet<QString>& libraryExtensions();
    static const QSet<QString>& installerExtensions();

    // The routines' weekly cleanup of the categories in `ids` that may be cleaned
    // automatically: `done` hears the scanned bytes and names of the categories that
    // moved something, after a new scan has started. Not called when it declines.
    using CleanDone = std::function<void(qint64 bytes, const QStringList& names)>;
    void autoClean(const QSet<QString>& ids, CleanDone done);
    // Deletes the Trash's contents for good, then measures again; reports in `message`.
    // Works off the window's thread; a call while one runs does nothing.
    Q_INVOKABLE void emptyTrash();
    // Measures the Trash again off the window's thread: other programs empty it and put
    // things back, so a view that shows its size asks for it as it appears.
    Q_INVOKABLE void refreshTrash();

    // Allocated bytes in the user's Trash; none when it cannot be listed. Blocks.
    std::optional<std::int64_t> measureTrash() const;

    // Whether `path` may be moved to the Trash: only what lies at least two levels
    // below `home`, and nothing in or below a protected path.
    static bool isSafeToTrash(const QString& path, const QString& home);
    bool isSafeToTrash(const QString& path) const { return isSafeToTrash(path, home_); }
    // Home-relative paths never moved, nor anything below them.
    static const QStringList& protectedPaths();

    // Build folders and backup folders of the user's projects, each in the order found.
    struct ProjectFolders {
        QStringList builds;
        QStringList backups;
    };
    ProjectFolders findProjectFolders() const;
    // When the file system recorded the file's creation; the distant future when it keeps none.
    QDateTime creationDate(const QString& path) const;
    // ~/.cache entries (lower-cased names) that hold downloaded AI models.
    static const QStringList& aiCacheNames();
    // Entries of the system's cache folder (lower-cased names) that developer tools
    // fill; the others there belong to apps.
    static const QStringList& toolCacheNames();
    // Home-relative folders walked for project folders.
    static const QStringList& projectRoots();

signals:
    void changed();
    // Before a manual cleanup moves anything: the ticked categories' ids, in list
    // order (empty when nothing is ticked), for the routines to learn from.
    void cleaning(const QStringList& categoryIds);
    // After items went to the Trash: their paths, for the other lists that show them.
    void movedToTrash(const QStringList& paths);

private:
    QVariantList categoriesVariant() const;
    QVariant trashSizeVariant() const;
    QString messageText() const { return message_.value_or(QString()); }
    QVariantList breakdownVariant() const;
    QVariantList bigFilesVariant() const;
    QVariantList folderTotalsVariant() const;
    QVariantList leftoversVariant() const;
    // Forgets the moved paths here and tells the other lists.
    void moved(const QStringList& paths);
    // Takes the moved paths out of the lists; true when a category held one of them.
    bool drop(const QStringList& paths);

    // A reading of the Trash taken now: it overtakes every reading still on its way.
    void setTrashSize(std::optional<std::int64_t> size);

    const FileFacts& files_;
    Trash& trash_;
    const SystemSource& system_;
    const Clock& clock_;
    const ApfsContainers& apfs_;
    const InstalledApps& apps_;
    const QString home_;
    const QString appSupport_;
    const UserFolders userFolders_;
    dispatch::PendingWork pending_;
    const dispatch::Queues queues_;  // its background work is counted in pending_

    QList<Category> categories_;
    bool isScanning_ = false;
    bool isWorking_ = false;
    std::optional<std::int64_t> trashSize_;
    // Counts the Trash readings started and taken; one overtaken by a later one is dropped.
    int trashReadings_ = 0;
    bool isEmptyingTrash_ = false;
    std::int64_t freeBytes_ = 0;
    std::int64_t totalBytes_ = 0;
    std::optional<QString> message_;
    QList<StorageSlice> breakdown_;
    std::int64_t barTotal_ = 0;
    bool isMeasuring_ = false;
    QList<BigFile> bigFiles_;
    QList<BigFile> allBigFiles_;
    QList<FolderTotal> folderTotals_;
    QList<Leftover> leftovers_;
    bool isFindingBigFiles_ = false;
    // Moved while a search ran: taken out of what it finds.
    QStringList movedWhileSearching_;
    std::int64_t filesChecked_ = 0;
};

} // namespace tavimo
