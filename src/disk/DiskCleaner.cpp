/*
 * Holds the cleaner's lifecycle, its category scan, the manual cleanup of ticked categories, the
 * volume figures and the path guard that decides what may go to the Trash. Slow work runs through
 * queues_.background and hands its results to queues_.main, where the members are written and
 * changed() is emitted. A cleanup takes its paths from the last scan's ticked categories, moves
 * them one by one, reports in message_ and then asks for a new scan.
 */
#include "disk/DiskCleaner.h"

#include "disk/Ticks.h"
#include "disk/VariantList.h"

#include "platform/ApfsContainers.h"
#include "platform/AppSupportFolder.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Clock.h"
#include "platform/FileFacts.h"
#include "platform/InstalledApps.h"
#include "platform/SystemSource.h"
#include "platform/Trash.h"

#include <QDir>
#include <QTimeZone>

namespace tavimo {

// Members are initialised in the header's declaration order, and two of them depend on it:
// userFolders_ reads home_, and queues_ is wrapped by pending_. The services are kept as
// references, so whatever the caller passes in must outlive the cleaner.
DiskCleaner::DiskCleaner(Services services, QObject* parent)
    : QObject(parent),
      files_(services.files ? *services.files : FileFacts::system()),
      trash_(services.trash ? *services.trash : Trash::system()),
      system_(services.system ? *services.system : SystemSource::system()),
      clock_(services.clock ? *services.clock : Clock::system()),
      apfs_(services.apfs ? *services.apfs : ApfsContainers::system()),
      apps_(services.apps ? *services.apps : InstalledApps::system()),
      home_(QDir::cleanPath(services.home.isEmpty() ? QDir::homePath() : services.home)),
      appSupport_(services.appSupport.isEmpty() ? appSupportFolder() : services.appSupport),
      userFolders_(services.userFolders           ? *services.userFolders
                   : services.home.isEmpty() ? UserFolders::system()
                                             : UserFolders::of(home_, [](const char*) { return QByteArray(); })),
      queues_(pending_.guard(std::move(services.queues))) {}

// The scans and walks read the members: let none of them outlive the cleaner.
DiskCleaner::~DiskCleaner() { pending_.close(); }

DiskCleaner& DiskCleaner::shared() {
    // Empty Services make every member fall back to the platform's own. The object belongs to the
    // thread of the first caller.
    static DiskCleaner cleaner{Services{}};
    return cleaner;
}

QVariantList DiskCleaner::categoriesVariant() const { return variantList(categories_); }

QVariant DiskCleaner::trashSizeVariant() const {
    // An invalid QVariant keeps an unreadable Trash apart from an empty one, which gives 0.
    return trashSize_ ? QVariant(qint64(*trashSize_)) : QVariant();
}

void DiskCleaner::scan() {
    if (isScanning_) return;
    // Set before the work is queued, so a second call returns above instead of starting a parallel
    // scan.
    isScanning_ = true;
    emit changed();
    queues_.background([this] {
        QList<Category> found = scanCategories();
        const std::optional<std::int64_t> trashSize = measureTrash();
        queues_.main(this, [this, found = std::move(found), trashSize]() mutable {
            // Ticks given while the scan ran count too.
            keepTicks(found, categories_);
            categories_ = std::move(found);
            // Also raises trashReadings_, so a refreshTrash() reading still under way finds its
            // number outdated and is dropped.
            setTrashSize(trashSize);
            isScanning_ = false;
            emit changed();
            refreshCapacity();
        });
    });
}

void DiskCleaner::setSelected(const QString& id, bool selected) {
    if (setTick(categories_, &Category::id, id, selected)) emit changed();
}

qint64 DiskCleaner::selectedBytes() const {
    qint64 sum = 0;
    for (const Category& c : categories_)
        if (c.selected) sum += c.size;
    return sum;
}

void DiskCleaner::cleanSelected() {
    QStringList ids;
    QStringList work;
    for (const Category& c : std::as_const(categories_)) {
        if (!c.selected) continue;
        // A ticked category of size 0 is not announced, but its items are still moved.
        if (c.size > 0) ids << c.id;
        work << c.items;
    }
    // The routines learn what the user chose to clean, whatever the moves achieve.
    emit cleaning(ids);
    // Summed now, because the ticks and the list can change before the background work ends.
    const std::int64_t bytes = selectedBytes();
    if (work.isEmpty()) return;

    isWorking_ = true;
    emit changed();
    queues_.background([this, work = std::move(work), bytes] {
        int skipped = 0;
        QStringList movedPaths;
        for (const QString& path : work) {
            // A guarded path stays where it is and does not count as skipped; only a failed move
            // does.
            if (!isSafeToTrash(path)) continue;
            if (trash_.moveToTrash(path)) movedPaths << QDir::cleanPath(path);
            else ++skipped;
        }
        queues_.main(this, [this, bytes, skipped, movedPaths] {
            isWorking_ = false;
            emit changed();
            // Comes before the new scan, so the lists lose the moved paths without waiting for its
            // result.
            moved(movedPaths);
            measureStorage();
            // The figure is the scanned size of all ticked categories: with 300 and 200 bytes
            // ticked and one item skipped, it still stands for 500.
            QString text = QStringLiteral("Moved about ") + byteCountText(bytes) + QStringLiteral(" to the Trash");
            if (skipped > 0)
                text += QStringLiteral(" (%1 item%2 in use were skipped)")
                            .arg(skipped)
                            .arg(skipped == 1 ? QString() : QStringLiteral("s"));
            message_ = text + QStringLiteral(". Empty the Trash to free the space.");
            emit changed();
            scan();
        });
    });
}

void DiskCleaner::refreshCapacity() {
    const std::optional<SystemSource::VolumeCapacity> capacity = system_.homeVolumeCapacity();
    // An unreadable volume leaves the last figures in place.
    if (!capacity) return;
    const std::int64_t free = capacity->available.value_or(0);
    const std::int64_t total = capacity->total.value_or(0);
    if (free == freeBytes_ && total == totalBytes_) return;
    freeBytes_ = free;
    totalBytes_ = total;
    emit changed();
}

double DiskCleaner::usedFraction() const {
    // Both figures are 0 until a capacity has been read, and this avoids dividing by that. With
    // 500 total and 125 free the result is 0.75.
    if (totalBytes_ < 1) return 0;
    return double(totalBytes_ - freeBytes_) / double(totalBytes_);
}

std::optional<std::int64_t> DiskCleaner::measureTrash() const { return trash_.measure(); }

const QStringList& DiskCleaner::protectedPaths() {
    // Entries have no leading or trailing slash, because isSafeToTrash() compares them with the
    // path's remainder below the home folder.
    static const QStringList paths{
        QStringLiteral("Library/Keychains"),
        QStringLiteral("Library/Mobile Documents"),
        QStringLiteral("Library/Mail"),
        QStringLiteral("Library/Messages"),
        QStringLiteral("Library/Accounts"),
        QStringLiteral("Library/Calendars"),
        QStringLiteral("Library/Application Support/AddressBook"),
        QStringLiteral("Library/Application Support/CallHistoryDB"),
        QStringLiteral("Library/Application Support/com.apple.TCC"),
        QStringLiteral("Library/Application Support/Tavimo/update_signing_key"),
        QStringLiteral("Library/Group Containers"),
        QStringLiteral("Library/Containers/com.apple.Safari/Data/Library/Safari"),
        QStringLiteral("Library/Safari"),
        QStringLiteral("Library/Photos"),
        QStringLiteral("Library/Preferences"),
        QStringLiteral("Library/Cookies"),
        QStringLiteral("Library/IdentityServices"),
        // Where the same things live on a Linux desktop: passwords and keys, the
        // browser and mail profiles, and the app's own update signing key.
        QStringLiteral(".local/share/keyrings"),
        QStringLiteral(".gnupg"),
        QStringLiteral(".ssh"),
        QStringLiteral(".mozilla"),
        QStringLiteral(".thunderbird"),
        QStringLiteral(".local/share/Tavimo/update_signing_key"),
    };
    return paths;
}

bool DiskCleaner::isSafeToTrash(const QString& path, const QString& home) {
    // Standardized without resolving links, so ".." cannot climb into a protected folder.
    const QString p = QDir::cleanPath(path);
    // The closing slash keeps a sibling out: with home /home/u, the path /home/u2/a/b does not
    // match.
    const QString h = QDir::cleanPath(home) + QLatin1Char('/');
    if (!p.startsWith(h)) return false;
    const QString rest = p.mid(h.size());
    // Below /home/u, Downloads has one part and is refused, while Downloads/a.zip has two and goes
    // on to the protected list.
    if (rest.split(u'/', Qt::SkipEmptyParts).size() < 2) return false;
    for (const QString& e : protectedPaths())
        if (rest == e || rest.startsWith(e + QLatin1Char('/'))) return false;
    // The slash added to each entry limits the match to whole names: Library/Mail/x is refused,
    // Library/Mailbox/x passes.
    return true;
}

QDateTime DiskCleaner::creationDate(const QString& path) const {
    // Later than any ordinary file date, so an item without a recorded creation date compares as
    // new, not old.
    static const QDateTime distantFuture(QDate(4001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return files_.creationDate(path).value_or(distantFuture);
}

} // namespace tavimo
