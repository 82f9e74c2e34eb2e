#pragma once

#include "disk/CleanupCategory.h"
#include "platform/Dispatch.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavimo {

class Clock;
class FileFacts;
class SystemSource;
class Trash;

// The Disk tab's cleanup: finds the cleanup categories of the home folder, keeps
// the user's ticks across scans, moves the ticked categories to the Trash behind
// the Trash guard, and keeps the home volume's free and total bytes. Nothing is
// ever deleted here; the user frees the space by emptying the Trash.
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

public:
    using Category = CleanupCategory;

    // What the cleaner reads and changes the world through. Left empty, each is the
    // platform's own; tests hand in fakes and fixture folders.
    struct Services {
        const FileFacts* files = nullptr;
        Trash* trash = nullptr;
        const SystemSource* system = nullptr;
        const Clock* clock = nullptr;
        // The user's home folder.
        QString home;
        // The app's own data folder, where its updates keep earlier versions.
        QString appSupport;
        dispatch::Queues queues;
    };

    explicit DiskCleaner(Services services, QObject* parent = nullptr);

    static DiskCleaner& shared();

    const QList<Category>& categories() const { return categories_; }
    bool isScanning() const { return isScanning_; }
    bool isWorking() const { return isWorking_; }
    std::optional<std::int64_t> trashSize() const { return trashSize_; }
    std::int64_t freeBytes() const { return freeBytes_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    const std::optional<QString>& message() const { return message_; }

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
    Q_INVOKABLE void measureStorage();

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
    // Home-relative folders walked for project folders.
    static const QStringList& projectRoots();

signals:
    void changed();
    // Before a manual cleanup moves anything: the ticked categories' ids, in list
    // order (empty when nothing is ticked), for the routines to learn from.
    void cleaning(const QStringList& categoryIds);

private:
    QVariantList categoriesVariant() const;
    QVariant trashSizeVariant() const;
    QString messageText() const { return message_.value_or(QString()); }

    const FileFacts& files_;
    Trash& trash_;
    const SystemSource& system_;
    const Clock& clock_;
    const QString home_;
    const QString appSupport_;
    const dispatch::Queues queues_;

    QList<Category> categories_;
    bool isScanning_ = false;
    bool isWorking_ = false;
    std::optional<std::int64_t> trashSize_;
    std::int64_t freeBytes_ = 0;
    std::int64_t totalBytes_ = 0;
    std::optional<QString> message_;
};

} // namespace tavimo
