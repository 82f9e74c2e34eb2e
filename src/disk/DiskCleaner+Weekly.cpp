// The routines' weekly cleanup and emptying the Trash.
#include "disk/DiskCleaner.h"

#include "disk/AutoCleanCategories.h"
#include "platform/DesktopTerms.h"
#include "platform/Trash.h"

#include <QDir>

namespace tavimo {

void DiskCleaner::autoClean(const QSet<QString>& ids, CleanDone done) {
    QSet<QString> allowed;
    for (const QString& id : ids)
        if (autoCleanCategories().contains(id)) allowed.insert(id);
    if (allowed.isEmpty() || isWorking_ || isScanning_) return;
    isWorking_ = true;
    emit changed();
    queues_.background([this, allowed = std::move(allowed), done = std::move(done)]() mutable {
        // A scan of its own: what the user ticked in the Disk tab does not count.
        std::int64_t bytes = 0;
        QStringList names;
        QStringList movedPaths;
        for (const Category& c : scanCategories()) {
            if (!allowed.contains(c.id) || c.size <= 0) continue;
            bool movedAny = false;
            for (const QString& item : c.items)
                if (isSafeToTrash(item) && trash_.moveToTrash(item)) {
                    movedAny = true;
                    movedPaths << QDir::cleanPath(item);
                }
            // The scanned size counts, whatever part of it could be moved.
            if (!movedAny) continue;
            bytes += c.size;
            names << c.name;
        }
        queues_.main(this, [this, bytes, names, movedPaths, done = std::move(done)] {
            isWorking_ = false;
            emit changed();
            moved(movedPaths);
            scan();
            if (done) done(bytes, names);
        });
    });
}

void DiskCleaner::emptyTrash() {
    if (isEmptyingTrash_) return;
    isEmptyingTrash_ = true;
    const int reading = ++trashReadings_;
    queues_.background([this, reading] {
        // What is there now decides the answer, not what an earlier reading showed.
        const std::optional<std::int64_t> before = measureTrash();
        // The volumes' own Trash folders are emptied too, whatever the home Trash holds.
        const std::optional<QString> failure = trash_.empty();
        const std::optional<std::int64_t> after = measureTrash();
        queues_.main(this, [this, reading, before, failure, after] {
            isEmptyingTrash_ = false;
            if (failure)
                message_ = QStringLiteral("Couldn't empty the Trash: ") + *failure +
                           QStringLiteral(". You can also empty it from ") + DesktopTerms::system().trashPlace + u'.';
            else if (before == 0)
                message_ = QStringLiteral("The Trash is already empty.");
            else
                message_ = QStringLiteral("Trash emptied.");
            measureStorage();
            if (reading == trashReadings_) setTrashSize(after);
            refreshCapacity();
            emit changed();
        });
    });
}

void DiskCleaner::setTrashSize(std::optional<std::int64_t> size) {
    ++trashReadings_;
    trashSize_ = size;
}

void DiskCleaner::refreshTrash() {
    // The emptying measures when it is done.
    if (isEmptyingTrash_) return;
    const int reading = ++trashReadings_;
    queues_.background([this, reading] {
        const std::optional<std::int64_t> size = measureTrash();
        queues_.main(this, [this, reading, size] {
            if (reading != trashReadings_ || size == trashSize_) return;
            setTrashSize(size);
            emit changed();
        });
    });
}

} // namespace tavimo
