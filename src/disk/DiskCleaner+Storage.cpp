// The storage breakdown: the used space of the home volume split into slices.
#include "disk/DiskCleaner.h"

#include "disk/TrashMoves.h"
#include "disk/VariantList.h"

#include "platform/ApfsContainers.h"
#include "platform/FileFacts.h"
#include "platform/InstalledApps.h"
#include "platform/Trash.h"

#include <QDir>

namespace tavimo {

namespace {

// The figures one measurement takes in the background.
struct Measured {
    // Empty when no startup container was found. The breakdown then has no macOS slice and uses
    // the volume's own totals.
    std::optional<DiskCleaner::ApfsUsage> apfs;
    std::int64_t apps = 0;
    std::int64_t documents = 0;
    std::int64_t media = 0;
    std::int64_t appData = 0;
    std::int64_t trash = 0;
};

// A folder measured for a slice; `into` none for one measured only to be left out of
// the folders that hold it.
struct Claim {
    std::int64_t* into;
    QString folder;
};

// Measures each folder once, in order: one at or below a folder measured before adds
// nothing, and one holding folders measured before adds only the rest.
void measureClaims(const QList<Claim>& claims, const FileFacts& files) {
    // Two parallel lists: a folder and its figure share an index. The figure is the folder's full
    // size, before anything is taken off for its slice.
    QStringList kept;
    QList<std::int64_t> keptBytes;
    for (const Claim& claim : claims) {
        const QString folder = QDir::cleanPath(claim.folder);
        // The first claim wins, so the order of the list decides which slice a folder counts for.
        if (isAtOrBelow(folder, kept)) continue;
        std::int64_t bytes = folderAllocatedSize(folder, files);
        kept << folder;
        // Stored before the subtraction below, so that a folder further out can later take off the
        // whole of this one.
        keptBytes << bytes;
        for (qsizetype i = 0; i + 1 < kept.size(); ++i) {
            if (!holdsAnyOf(folder, {kept[i]})) continue;
            // Only the outermost: a folder measured inside another one is in its figure.
            bool covered = false;
            for (qsizetype j = 0; j + 1 < kept.size() && !covered; ++j)
                covered = j != i && holdsAnyOf(folder, {kept[j]}) && holdsAnyOf(kept[j], {kept[i]});
            // With A/B/C at 5 and A/B at 20 measured before, A at 100 loses only the 20, since A/B
            // already holds the 5. It adds 80.
            if (!covered) bytes -= keptBytes[i];
        }
        // The folders are measured one after another, so files that change in between could push
        // the remainder below zero.
        if (claim.into) *claim.into += std::max<std::int64_t>(bytes, 0);
    }
}

// One shared role is enough, and a volume with several of them is still added once by apfsUsage().
bool sharesRole(const QStringList& roles) {
    for (const QString& r : roles)
        if (DiskCleaner::systemVolumeRoles().contains(r)) return true;
    return false;
}

} // namespace

const QStringList& DiskCleaner::systemVolumeRoles() {
    static const QStringList roles{QStringLiteral("System"), QStringLiteral("Preboot"), QStringLiteral("Recovery"),
                                   QStringLiteral("VM"), QStringLiteral("Update")};
    return roles;
}

// Gives no value both when the containers cannot be listed and when none has the two roles. A
// figure missing within the chosen container counts as zero instead.
std::optional<DiskCleaner::ApfsUsage> DiskCleaner::apfsUsage() const {
    const std::optional<QList<ApfsContainers::Container>> containers = apfs_.list();
    if (!containers) return std::nullopt;
    // The startup container holds both a System and a Data volume; the first listed wins.
    for (const ApfsContainers::Container& c : *containers) {
        const auto hasRole = [&c](const QString& role) {
            return std::any_of(c.volumes.cbegin(), c.volumes.cend(),
                               [&role](const ApfsContainers::Volume& v) { return v.roles.contains(role); });
        };
        if (!hasRole(QStringLiteral("System")) || !hasRole(QStringLiteral("Data"))) continue;
        ApfsUsage usage;
        usage.capacityCeiling = c.capacityCeiling.value_or(0);
        bool dataFound = false;
        for (const ApfsContainers::Volume& v : c.volumes) {
            if (sharesRole(v.roles)) usage.system += v.capacityInUse.value_or(0);
            // Only the first Data volume gives the used space, while the system volumes above are
            // summed.
            if (!dataFound && v.roles.contains(QStringLiteral("Data"))) {
                usage.dataUsed = v.capacityInUse.value_or(0);
                dataFound = true;
            }
        }
        return usage;
    }
    return std::nullopt;
}

void DiskCleaner::measureStorage() {
    // One measurement at a time: a call during a running one returns without effect and without a
    // signal.
    if (isMeasuring_) return;
    isMeasuring_ = true;
    emit changed();
    queues_.background([this] {
        Measured m;
        m.apfs = apfsUsage();
        // The Trash has a slice of its own, whichever folder holds it.
        QList<Claim> claims{{nullptr, trash_.location()}};
        // Claimed before the personal folders, so an app folder inside one of those counts as apps
        // and is taken off there.
        for (const QString& folder : apps_.appFolders()) claims << Claim{&m.apps, folder};
        // Claims the Mac's folder names first, then this system's own. Where both are the same
        // folder, measureClaims() skips the second, so nothing counts twice.
        const auto claim = [&](std::int64_t* into, std::initializer_list<const char*> macNames,
                               std::initializer_list<const QStringList*> here) {
            for (const char* name : macNames) claims << Claim{into, home_ + u'/' + QString::fromUtf8(name)};
            for (const QStringList* folders : here)
                for (const QString& folder : *folders) claims << Claim{into, folder};
        };
        const UserFolders& u = userFolders_;
        claim(&m.documents, {"Desktop", "Documents", "Downloads"}, {&u.desktop, &u.documents, &u.downloads});
        claim(&m.media, {"Movies", "Music", "Pictures"}, {&u.movies, &u.music, &u.pictures});
        claim(&m.appData, {"Library"}, {&u.appData, &u.caches});
        // The claims point into m, so it must stay in place until this call has written the sums.
        measureClaims(claims, files_);
        // The Trash slice gets its figure here; its claim above has no target and serves only to
        // keep it out of the other slices.
        m.trash = measureTrash().value_or(0);
        // The members are changed in this second step, on the main queue. The figures are captured
        // by value, as the background job's own m does not outlive it.
        queues_.main(this, [this, m] {
            // Comes before the totals are read, as they stand in for the APFS figures when there
            // are none.
            refreshCapacity();
            const std::int64_t barTotal = m.apfs ? m.apfs->capacityCeiling : totalBytes_;
            const std::int64_t used = m.apfs ? m.apfs->dataUsed : totalBytes_ - freeBytes_;
            const std::int64_t measured = m.apps + m.documents + m.media + m.appData + m.trash;
            // What the slices do not explain. With 500 used and 420 measured it is 80; with 520
            // measured it is 0 rather than negative.
            const std::int64_t other = std::max<std::int64_t>(used - measured, 0);

            QList<StorageSlice> slices;
            if (m.apfs)
                slices << StorageSlice{QStringLiteral("macos"), QStringLiteral("macOS"), m.apfs->system, 0,
                                       QStringLiteral("macOS itself, its recovery system and swap space. You can't "
                                                      "remove this.")};
            slices << StorageSlice{QStringLiteral("apps"), QStringLiteral("Apps"), m.apps, 1,
                                   QStringLiteral("Everything in your Applications folders.")}
                   << StorageSlice{QStringLiteral("documents"), QStringLiteral("Documents"), m.documents, 2,
                                   QStringLiteral("Your Desktop, Documents and Downloads folders.")}
                   << StorageSlice{QStringLiteral("media"), QStringLiteral("Media"), m.media, 3,
                                   QStringLiteral("Your Movies, Music and Pictures folders, including the Photos "
                                                  "library.")}
                   << StorageSlice{QStringLiteral("appdata"), QStringLiteral("App data"), m.appData, 4,
                                   QStringLiteral("Settings, caches and files apps keep in your Library folder.")}
                   << StorageSlice{QStringLiteral("trash"), QStringLiteral("Trash"), m.trash, 5,
                                   QStringLiteral("Files waiting in the Trash. Empty it to get this space back.")}
                   << StorageSlice{QStringLiteral("other"),
                                   m.apfs ? QStringLiteral("Other") : QStringLiteral("System and other"), other,
                                   std::nullopt,
                                   QStringLiteral("Other users, system files, local snapshots and files macOS "
                                                  "doesn't let apps measure.")};
            // Empty slices are dropped, so the number of slices varies and one should be found by
            // its id, not its position.
            slices.removeIf([](const StorageSlice& s) { return s.bytes <= 0; });
            breakdown_ = std::move(slices);
            barTotal_ = barTotal;
            // Cleared before the signal, so that listeners see the finished state and can start a
            // new measurement.
            isMeasuring_ = false;
            emit changed();
        });
    });
}

QVariantList DiskCleaner::breakdownVariant() const { return variantList(breakdown_); }

} // namespace tavimo
