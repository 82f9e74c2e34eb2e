/*
 * Carries out the cleanup of ticked files and snapshots and the release of purgeable space, both
 * with admin rights. clean() collects the selection on the main thread, runCleanup() runs the
 * admin batch in the background, and finishClean() takes the outcome back to the main thread to
 * set the message, emit signals and scan again. freePurgeable() and finishFreePurgeable() split
 * their work the same way. A flag for each job stays set until its finish method runs, so the same
 * job cannot start twice. forgetTrashed() runs no command; it edits the list to match files
 * already moved.
 */
#include "disk/SystemCleaner.h"

#include "disk/DiskCleaner.h"
#include "disk/TrashMoves.h"

#include "platform/AdminBatch.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"

#include <QFileInfo>

namespace tavimo {

namespace {

// Bytes by which the purgeable space must drop before the message names an amount.
constexpr qint64 kReleasedEnough = 100000000;

} // namespace

void SystemCleaner::clean() {
    QList<const Item*> ticked;
    for (const Item& item : std::as_const(items_))
        if (item.selected && (!item.files.isEmpty() || !item.snapshots.isEmpty())) ticked << &item;
    // Leaves before any state changes, so a second call during a run keeps the current message.
    if (ticked.isEmpty() || isCleaning_) return;
    isCleaning_ = true;
    message_.reset();
    emit changed();

    // The guard runs once more, here on the main thread, before anything leaves it.
    const Roots roots = platform_.roots();
    QList<PlannedFile> files;
    QStringList snapshots;
    for (const Item* item : std::as_const(ticked)) {
        // value(i) gives 0 when a file has no recorded size, so such a file is still moved but
        // adds nothing to the total.
        for (qsizetype i = 0; i < item->files.size(); ++i)
            if (isSafeToRemove(item->files[i], roots)) files.push_back({item->files[i], item->fileSizes.value(i)});
        snapshots << item->snapshots;
    }
    // The task gets its own copies of the paths, sizes and snapshots, so it never reads items_
    // from the background.
    queues_.background([this, home = home_, uid = uid_, files = std::move(files), snapshots = std::move(snapshots)] {
        const CleanOutcome outcome = runCleanup(home, files, uid, snapshots);
        queues_.main(this, [this, outcome] { finishClean(outcome); });
    });
}

SystemCleaner::CleanOutcome SystemCleaner::runCleanup(const QString& home, const QList<PlannedFile>& files,
                                                      std::uint32_t uid, const QStringList& snapshots) {
    CleanOutcome outcome;
    QStringList paths;
    for (const PlannedFile& f : files) paths << f.path;

    // Stays empty when only snapshots are ticked: they need no folder in the Trash.
    std::optional<SystemCleanupPlatform::Destination> destination;
    if (!paths.isEmpty()) {
        const QDateTime now = clock_.local(clock_.now());
        destination = platform_.prepareDestination(
            home, QStringLiteral("Tavimo cleanup ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm")), now);
        if (!destination) {
            outcome.kind = CleanOutcome::Kind::notRun;
            outcome.reason = QStringLiteral("Couldn't prepare the cleanup.");
            return outcome;
        }
    }
    const SystemCleanupPlatform::Steps steps =
        platform_.cleanupSteps(destination.value_or(SystemCleanupPlatform::Destination{}), paths, uid, snapshots);
    if (steps.lines.isEmpty()) {
        // Nothing ticked is left to move, and no snapshot date can go into a command.
        outcome.kind = CleanOutcome::Kind::notRun;
        outcome.reason = snapshots.isEmpty() ? QStringLiteral("None of the ticked files passed the safety check.")
                                             : QStringLiteral("None of the ticked snapshots can be removed.");
        return outcome;
    }

    const AdminBatchResult batch = runAdminBatch(runner_, steps.lines);
    // Released before the outcome is looked at, so the early returns below cannot skip it.
    if (destination) platform_.releaseDestination(*destination);
    if (batch.notRun) {
        outcome.kind = batch.cancelled ? CleanOutcome::Kind::cancelled : CleanOutcome::Kind::notRun;
        outcome.reason = batch.message.value_or(QString());
        return outcome;
    }
    // A negative step number counts as not done and must not be used as an index.
    auto succeeded = [&](int step) { return step >= 0 && batch.succeeded[std::size_t(step)]; };
    // A run not waited for to its end tells nothing of its steps: what moved is read on disk.
    auto present = [](const QString& path) {
        // exists() follows links and is false for a dangling one, so the link itself is tested as
        // well.
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    // After a complete run the file's own step decides. After an unfinished one, the file must be
    // gone from its old path and be present at its target; either sign alone does not prove a
    // move.
    auto moved = [&](qsizetype i) {
        if (!batch.unfinished) return succeeded(steps.fileStep[std::size_t(i)]);
        return i < steps.fileTarget.size() && !present(files[i].path) && present(steps.fileTarget[i]);
    };
    for (qsizetype i = 0; i < files.size(); ++i)
        if (moved(i)) {
            outcome.movedBytes += files[i].size;
            ++outcome.movedFiles;
            outcome.movedPaths << standardizedPath(files[i].path);
        }
    for (const int step : steps.snapshotStep)
        if (succeeded(step)) ++outcome.snapshotsRemoved;
    // Comes before the test for zero results, so an unfinished run keeps its own kind even when
    // nothing is known to have moved.
    if (batch.unfinished) {
        outcome.kind = CleanOutcome::Kind::unfinished;
        outcome.reason = batch.message.value_or(QStringLiteral("An admin step failed."));
        return outcome;
    }
    // The batch ran but no step took effect, which is reported like a run that never started.
    if (outcome.movedFiles == 0 && outcome.snapshotsRemoved == 0) {
        outcome.kind = CleanOutcome::Kind::notRun;
        outcome.reason = batch.message.value_or(QStringLiteral("An admin step failed."));
    }
    return outcome;
}

// Runs on the main thread for every outcome. Cancelling clears the message, as it is the user's
// own choice and no error.
void SystemCleaner::finishClean(const CleanOutcome& outcome) {
    isCleaning_ = false;
    switch (outcome.kind) {
    case CleanOutcome::Kind::cancelled: message_.reset(); break;
    case CleanOutcome::Kind::notRun: message_ = QStringLiteral("System cleanup didn't run: ") + outcome.reason; break;
    case CleanOutcome::Kind::unfinished:
    // Both kinds report what was achieved; an unfinished run adds its reason as the last sentence.
    case CleanOutcome::Kind::ran: {
        QStringList sentences;
        if (outcome.movedFiles > 0)
            sentences << QStringLiteral("Moved about ") + byteCountText(outcome.movedBytes) +
                             QStringLiteral(" to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to "
                                            "free the space.");
        if (outcome.snapshotsRemoved > 0)
            sentences << QStringLiteral("Removed %1 Time Machine snapshot%2.")
                             .arg(outcome.snapshotsRemoved)
                             .arg(outcome.snapshotsRemoved == 1 ? QString() : QStringLiteral("s"));
        if (outcome.kind == CleanOutcome::Kind::unfinished)
            sentences << QStringLiteral("System cleanup didn't finish: ") + outcome.reason;
        message_ = sentences.join(QLatin1Char(' '));
        break;
    }
    }
    emit changed();
    if (!outcome.movedPaths.isEmpty()) emit movedToTrash(outcome.movedPaths);
    // An unfinished run that moved files has changed the disk too, so storage is measured again
    // for it as well.
    if (outcome.kind == CleanOutcome::Kind::ran || outcome.movedFiles > 0) {
        DiskCleaner& disk = disk_ ? *disk_ : DiskCleaner::shared();
        disk.measureStorage();
        disk.refreshCapacity();
    }
    scan();
}

void SystemCleaner::forgetTrashed(const QStringList& moved) {
    QStringList paths;
    // Put in the same standardized form that runCleanup() gives its moved paths.
    for (const QString& path : moved) paths << standardizedPath(path);
    bool changedAny = false;
    bool shrank = false;
    for (Item& item : items_) {
        // Goes backwards because removeAt() shifts later entries down: after removing index 2 of
        // 4, index 1 is still the right next one.
        for (qsizetype i = item.files.size() - 1; i >= 0; --i) {
            // Something inside a listed folder went away, so the folder stays listed but its
            // recorded size is stale; only a new scan can correct it.
            if (holdsAnyOf(item.files[i], paths)) shrank = true;
            if (!isAtOrBelow(item.files[i], paths)) continue;
            item.size -= item.fileSizes.value(i);
            item.files.removeAt(i);
            // The size goes with its path to keep both lists aligned; the size list may be the
            // shorter one.
            if (i < item.fileSizes.size()) item.fileSizes.removeAt(i);
            changedAny = true;
        }
    }
    if (changedAny) {
        // An item without files stays while it still has snapshots to offer.
        items_.removeIf([](const Item& item) { return item.files.isEmpty() && item.snapshots.isEmpty(); });
        emit changed();
    }
    if (shrank) scan();
}

void SystemCleaner::freePurgeable() {
    const std::optional<QString> command = platform_.purgeCommand();
    if (!command || isFreeingPurgeable_) return;
    isFreeingPurgeable_ = true;
    emit changed();
    // Read before the command runs, as the released amount is the difference from this figure.
    const std::int64_t before = purgeableBytes_;
    queues_.background([this, command = *command, before] {
        const AdminOutcome outcome = runner_.runAdmin({command});
        queues_.main(this, [this, outcome, before] { finishFreePurgeable(outcome, before); });
    });
}

void SystemCleaner::finishFreePurgeable(const AdminOutcome& outcome, std::int64_t before) {
    isFreeingPurgeable_ = false;
    emit changed();
    refreshStatus();
    (disk_ ? *disk_ : DiskCleaner::shared()).refreshCapacity();
    // The flag and figures are already updated here; cancelling leaves the previous message
    // standing.
    if (outcome.kind == AdminOutcome::Kind::cancelled) return;
    if (const std::optional<QString> error = outcome.message()) {
        message_ = QStringLiteral("Couldn't free purgeable space: ") + *error;
        emit changed();
        return;
    }
    // A drop from 5,000,000,000 to 4,950,000,000 releases 50,000,000, below the threshold, so the
    // first text is used. A figure that grew gives a negative result and the same text.
    const std::int64_t released = before - purgeableBytes_;
    message_ = released < kReleasedEnough
                   ? QStringLiteral("macOS kept the rest of its purgeable space for now. It frees it by itself as soon "
                                    "as an app needs the room.")
                   : QStringLiteral("macOS released about ") + byteCountText(released) +
                         QStringLiteral(" of purgeable space.");
    emit changed();
    scan();
}

} // namespace tavimo
