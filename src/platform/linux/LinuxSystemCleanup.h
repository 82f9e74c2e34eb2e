#pragma once

#include "platform/SystemCleanupPlatform.h"

#include <sys/types.h>

namespace tavimo {

// System cleanup on Linux: crash reports in /var/crash and the rotated files of
// /var/log, and the user's own temporary folder where it is private to the user.
// /var/cache holds the package manager's state, so there is no system cache item;
// there are no installer apps, no local snapshots and no purgeable space. The
// cleanup's folder goes into the freedesktop home Trash with its ".trashinfo".
class LinuxSystemCleanup final : public SystemCleanupPlatform {
public:
    struct Places {
        QString crashReports = QStringLiteral("/var/crash");
        QString systemLogs = QStringLiteral("/var/log");
        // $TMPDIR as the environment gives it; empty when unset.
        QString temporaryFolder;
        // The home Trash (holding "files" and "info").
        QString trash;
        // Whose temporary folder and Trash these are.
        uid_t uid = 0;

        // The running user's.
        static Places current();
    };

    explicit LinuxSystemCleanup(Places places = Places::current());

    Roots roots() const override;
    QStringList localSnapshots() const override { return {}; }
    std::optional<Capacity> homeCapacity(const QString& home) const override;
    std::optional<QString> purgeCommand() const override { return std::nullopt; }
    std::optional<Destination> prepareDestination(const QString& home, const QString& name,
                                                 const QDateTime& when) override;
    void releaseDestination(const Destination& destination) override;
    Steps cleanupSteps(const Destination& destination, const QStringList& files, std::uint32_t uid,
                       const QStringList& snapshots) const override;

    // Whether `folder` may be cleaned as `uid`'s temporary folder: a real folder of
    // that user's with mode 0700, never /tmp, reached through real folders that only
    // the administrator can change (so nobody can swap it for a link while the
    // privileged cleanup runs).
    static bool isPrivateTemporaryFolder(const QString& folder, uid_t uid);
    // The primary group of `uid`; the process's own group when the user is unknown.
    static gid_t primaryGroup(uid_t uid);

private:
    Places places_;
};

} // namespace tavimo
