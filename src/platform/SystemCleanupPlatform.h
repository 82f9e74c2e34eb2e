#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// What the administrator cleanup of system clutter needs of the platform: where the
// clutter lives, the backup snapshots, the purgeable space, and the privileged steps
// that move the chosen files into the user's Trash.
class SystemCleanupPlatform {
public:
    // The folders whose direct entries may be cleaned. A place the platform does not
    // have (or cannot clean safely) is none or empty, and its item never appears.
    struct Roots {
        // Caches kept for every user; every entry but the icon-services stores.
        std::optional<QString> caches;
        // Logs of the system and its apps; every entry but the crash-report folder.
        std::optional<QString> logs;
        // Crash reports; every entry.
        std::optional<QString> crashReports;
        // The system's log folder; only its rotated files.
        std::optional<QString> systemLogs;
        // The user's own temporary folders; entries nothing touched for a week.
        QStringList temporary;
        // Where apps are installed; only "Install macOS" apps.
        std::optional<QString> applications;
    };

    // The home volume's available capacity, and what it has for important use
    // (available plus what the system can purge for it).
    struct Capacity {
        std::int64_t available = 0;
        std::int64_t importantUsage = 0;
    };

    // The folder a cleanup moves files into: `name` inside `trash`, not made yet.
    struct Destination {
        QString trash;
        QString name;
        QString folder() const { return trash + QLatin1Char('/') + name; }
        bool operator==(const Destination&) const = default;
    };

    // The administrator steps of one cleanup, run behind one prompt with their
    // status kept one by one.
    struct Steps {
        QStringList lines;
        // Per file: the step whose success means the file moved.
        std::vector<int> fileStep;
        // Per file: where it lands; where a run was not waited for to its end, a file whose
        // place is gone and that stands there moved (none: not known).
        QStringList fileTarget;
        // Per snapshot: the step that deletes it; -1 when it gets none.
        std::vector<int> snapshotStep;
    };

    virtual ~SystemCleanupPlatform() = default;

    virtual Roots roots() const = 0;
    // The dates of the startup volume's local backup snapshots. Blocks (runs a tool).
    virtual QStringList localSnapshots() const = 0;
    // None when the volume cannot be asked.
    virtual std::optional<Capacity> homeCapacity(const QString& home) const = 0;
    // The administrator line that asks the system to release purgeable space; none
    // where the platform has none.
    virtual std::optional<QString> purgeCommand() const = 0;

    // Picks a name beginning with `name` that nothing in the Trash of `home` uses yet
    // and, where the Trash keeps a record per entry, writes that record (deleted at
    // `when`) so the name stays taken. None when the Trash cannot be prepared. Blocks.
    virtual std::optional<Destination> prepareDestination(const QString& home, const QString& name,
                                                         const QDateTime& when) = 0;
    // Drops the record of a destination whose folder was never made or was removed
    // again because nothing went into it. Blocks.
    virtual void releaseDestination(const Destination& destination) = 0;
    // Steps that make `destination`'s folder fresh, move `files` into it (none when
    // `files` is empty), hand it to `uid`, and delete `snapshots`.
    virtual Steps cleanupSteps(const Destination& destination, const QStringList& files, std::uint32_t uid,
                               const QStringList& snapshots) const = 0;

    static SystemCleanupPlatform& system();
};

} // namespace tavimo
