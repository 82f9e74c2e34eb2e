/*
 * Supplies the macOS side of a system cleanup: the folders to look in, the Time Machine snapshots
 * present, and the script steps that clear files away. The destination chosen by
 * prepareDestination and the dates read by localSnapshots have the form that cleanupSteps takes.
 * Only the snapshot listing runs a process here; the purge command is handed back as text.
 */
#include "platform/macos/MacSystemCleanup.h"

#include "platform/CleanupScript.h"
#include "platform/CommandRunner.h"

#include <QDir>
#include <QFileInfo>

namespace tavimo::macos {

MacSystemCleanup::MacSystemCleanup(CommandRunner& runner, QString temporaryFolder, CapacityReader capacity)
    : runner_(runner), temporaryFolder_(std::move(temporaryFolder)), capacity_(std::move(capacity)) {}

SystemCleanupPlatform::Roots MacSystemCleanup::roots() const {
    Roots r;
    r.caches = QStringLiteral("/Library/Caches");
    r.logs = QStringLiteral("/Library/Logs");
    r.crashReports = QStringLiteral("/Library/Logs/DiagnosticReports");
    r.systemLogs = QStringLiteral("/private/var/log");
    // cleanPath drops a trailing slash; with it, QFileInfo::path() would give the folder itself
    // instead of its parent. "/x/T/" thus yields "/x/T" and its sibling "/x/C".
    const QString temp = QDir::cleanPath(temporaryFolder_);
    r.temporary << temp << QFileInfo(temp).path() + QStringLiteral("/C");
    r.applications = QStringLiteral("/Applications");
    return r;
}

QStringList MacSystemCleanup::parseLocalSnapshots(const QString& output) {
    QStringList dates;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        static const QString kStart = QStringLiteral("TimeMachine.");
        const qsizetype start = line.indexOf(kStart);
        if (start < 0) continue;
        const qsizetype end = line.indexOf(QLatin1String(".local"), start + kStart.size());
        if (end < 0) continue;
        // In "TimeMachine.abc.local" start is 0, the marker is 12 long and end is 15, so the three
        // characters "abc" are kept.
        dates << line.mid(start + kStart.size(), end - start - kStart.size());
    }
    return dates;
}

QStringList MacSystemCleanup::localSnapshots() const {
    return parseLocalSnapshots(
        runner_.runProcess(QStringLiteral("/usr/bin/tmutil"), {QStringLiteral("listlocalsnapshots"), QStringLiteral("/")})
            .output);
}

std::optional<QString> MacSystemCleanup::purgeCommand() const {
    // "|| true" gives the command a zero status even when tmutil fails, and both output streams
    // are discarded.
    return QStringLiteral("/usr/bin/tmutil thinlocalsnapshots / 999999999999 4 >/dev/null 2>&1 || true");
}

// Picks a name in the Trash but creates nothing there.
std::optional<SystemCleanupPlatform::Destination> MacSystemCleanup::prepareDestination(const QString& home,
                                                                                      const QString& name,
                                                                                      const QDateTime&) {
    const QString trash = home + QStringLiteral("/.Trash");
    const std::optional<QString> fresh = firstFreeName(name, [&](const QString& candidate) {
        const QFileInfo at(trash + QLatin1Char('/') + candidate);
        // exists() follows symbolic links, so a dangling link counts as absent; isSymLink() makes
        // its name count as taken too.
        return at.exists() || at.isSymLink();
    });
    if (!fresh) return std::nullopt;
    return Destination{trash, *fresh};
}

SystemCleanupPlatform::Steps MacSystemCleanup::cleanupSteps(const Destination& destination, const QStringList& files,
                                                            std::uint32_t uid, const QStringList& snapshots) const {
    // "-n" keeps mv from overwriting an existing item, and "--" ends its options so that a path
    // starting with a dash is still read as a path.
    const CleanupScriptDialect dialect{QStringLiteral("mv -n --"), QStringLiteral("staff"),
                                       QStringLiteral("/usr/bin/tmutil deletelocalsnapshots"), std::nullopt};
    return cleanupScriptSteps(dialect, destination, files, uid, snapshots);
}

} // namespace tavimo::macos
