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
    const std::optional<QString> failure = trash_.empty();
    message_ = failure ? QStringLiteral("Couldn't empty the Trash: ") + *failure +
                             QStringLiteral(". You can also empty it from ") + DesktopTerms::system().trashPlace + u'.'
                       : QStringLiteral("Trash emptied.");
    measureStorage();
    trashSize_ = measureTrash();
    refreshCapacity();
    emit changed();
}

} // namespace tavimo
