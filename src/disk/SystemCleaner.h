#pragma once

#include "disk/SystemCleanupItem.h"
#include "platform/Dispatch.h"
#include "platform/SystemCleanupPlatform.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace tavimo {

class Clock;
class CommandRunner;
struct AdminOutcome;
class DiskCleaner;
class FileFacts;

// The administrator cleanup of system clutter: finds caches, logs, crash reports,
// old temporary files, installer apps and local backup snapshots that only the
// administrator can remove, keeps the user's ticks, moves the ticked files into a
// dated folder in the user's Trash behind one password prompt, and asks the system
// to release purgeable space. Every path passes the guard before it is offered and
// again before it moves.
class SystemCleaner final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList items READ itemsVariant NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(bool isCleaning READ isCleaning NOTIFY changed)
    // Empty when there is none.
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(qint64 purgeableBytes READ purgeableBytes NOTIFY changed)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY changed)
    Q_PROPERTY(bool isFreeingPurgeable READ isFreeingPurgeable NOTIFY changed)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)

public:
    using Item = SystemCleanupItem;
    using Roots = SystemCleanupPlatform::Roots;

    // What the cleaner reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes and fixture folders.
    struct Services {
        SystemCleanupPlatform* platform = nullptr;
        CommandRunner* runner = nullptr;
        const FileFacts* files = nullptr;
        const Clock* clock = nullptr;
        // Whose storage figures follow each cleanup.
        DiskCleaner* disk = nullptr;
        // The user's home folder.
        QString home;
        // The user the moved files are handed to; the process's own when none.
        std::optional<std::uint32_t> uid;
        dispatch::Queues queues;
    };

    explicit SystemCleaner(Services services, QObject* parent = nullptr);
    ~SystemCleaner() override;

    static SystemCleaner& shared();

    const QList<Item>& items() const { return items_; }
    bool isScanning() const { return isScanning_; }
    bool isCleaning() const { return isCleaning_; }
    const std::optional<QString>& message() const { return message_; }
    std::int64_t purgeableBytes() const { return purgeableBytes_; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool isFreeingPurgeable() const { return isFreeingPurgeable_; }
    // The system keeps purgeable space and can be asked to release it.
    bool hasPurgeableSpace() const;

    qint64 selectedBytes() const;
    bool hasSelection() const;
    // Ticks or unticks the first item with `id`; an unknown id changes nothing.
    Q_INVOKABLE void setSelected(const QString& id, bool selected);

    // Starts a scan in the background unless one runs.
    Q_INVOKABLE void scan();
    // The items found now, unticked, in build order. Blocks.
    QList<Item> buildItems() const;
    // Reads the purgeable space and probes Full Disk Access again.
    void refreshStatus();
    // Whether the folder of Safari, Mail or Messages (the first that exists) can be
    // listed; true when none exists.
    bool probeFullDiskAccess() const;

    // The path guard: only the direct entries of the allowed roots, and "Install
    // macOS" apps directly in the applications folder, never a link, a system folder
    // or a protected name.
    bool isSafeToRemove(const QString& path) const;
    static bool isSafeToRemove(const QString& path, const Roots& roots);
    // The folders whose direct entries may be removed, standardized.
    QStringList allowedRoots() const;
    static QStringList allowedRoots(const Roots& roots);
    static QString standardizedPath(const QString& path);
    // Parts of names that are never removed, compared without regard to case.
    static const QStringList& protectedNameParts();
    // When an entry was last touched: the later of its two dates; `now` without either.
    static QDateTime lastTouched(const QDateTime& modified, const QDateTime& accessed, const QDateTime& now);

    // Moves the ticked items' files to the Trash and deletes the ticked snapshots
    // behind one password prompt, in the background; reports in `message`.
    Q_INVOKABLE void clean();
    // Asks the system to release purgeable space behind a password prompt; does
    // nothing where the platform has no way to.
    Q_INVOKABLE void freePurgeable();

    // How a cleanup went.
    struct CleanOutcome {
        // unfinished: the wait for the administrator step ended while it ran as root; what
        // had moved by then is counted, and the rest may still move.
        enum class Kind { ran, cancelled, notRun, unfinished };
        Kind kind = Kind::ran;
        // Why nothing went, when nothing did; why the run is not known to have finished.
        QString reason;
        // Allocated bytes of the files that moved, as the scan measured them.
        std::int64_t movedBytes = 0;
        int movedFiles = 0;
        // The files that moved.
        QStringList movedPaths;
        int snapshotsRemoved = 0;
    };
    // One file to move, with its size from the scan.
    struct PlannedFile {
        QString path;
        std::int64_t size = 0;
    };
    // Builds and runs the cleanup's administrator steps. Blocks.
    CleanOutcome runCleanup(const QString& home, const QList<PlannedFile>& files, std::uint32_t uid,
                            const QStringList& snapshots);
    void finishClean(const CleanOutcome& outcome);
    void finishFreePurgeable(const AdminOutcome& outcome, std::int64_t before);
    // Another list moved `paths` to the Trash: the files at or below them leave the
    // items, with their sizes, and an item left with nothing to clean goes; an item
    // file that only lost part of itself is measured again with a new scan.
    void forgetTrashed(const QStringList& paths);

signals:
    void changed();
    // After a cleanup moved files to the Trash: their paths, for the other lists.
    void movedToTrash(const QStringList& paths);

private:
    QVariantList itemsVariant() const;
    QString messageText() const { return message_.value_or(QString()); }
    // Keeps the files that pass the guard, sizes them, and adds the item when it holds
    // enough to be worth offering.
    void addItem(QList<Item>& list, Item item, const Roots& roots) const;

    SystemCleanupPlatform& platform_;
    CommandRunner& runner_;
    const FileFacts& files_;
    const Clock& clock_;
    DiskCleaner* disk_;
    const QString home_;
    const std::uint32_t uid_;
    dispatch::PendingWork pending_;
    const dispatch::Queues queues_;  // its background work is counted in pending_

    QList<Item> items_;
    bool isScanning_ = false;
    bool isCleaning_ = false;
    std::optional<QString> message_;
    std::int64_t purgeableBytes_ = 0;
    bool hasFullDiskAccess_ = true;
    bool isFreeingPurgeable_ = false;
};

} // namespace tavimo
