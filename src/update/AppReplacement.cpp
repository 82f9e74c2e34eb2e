/*
 * Swaps an installed app for a new copy with two moves: the running one into a backup folder, then
 * the fresh one into its place. If the second fails, the kept copy is sent back, and the result
 * tells which step went wrong.
 */
#include "update/AppReplacement.h"

#include "platform/BundleFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavimo {

Replacement replaceApp(BundleFiles& files, const QString& running, const QString& fresh, const QString& backupRoot,
                       const QString& version) {
    if (running.isEmpty()) return Replacement::notMovedAside;
    const QString backup = QDir(backupRoot).filePath(QStringLiteral("before_update_") + version);
    // exists() follows links, so a link whose target is gone is noticed only by isSymLink().
    if (QFileInfo::exists(backup) || QFileInfo(backup).isSymLink()) files.removeItem(backup);
    if (!QDir().mkpath(backup)) return Replacement::notMovedAside;
    const QString kept = QDir(backup).filePath(QFileInfo(running).fileName());
    if (!files.moveItem(running, kept)) return Replacement::notMovedAside;
    if (!files.moveItem(fresh, running)) {
        files.moveItem(kept, running);
        return Replacement::notMovedIn;
    }
    return Replacement::done;
}

bool isSafeVersion(const QString& version) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._-]{0,31}$"));
    // "1..2" fits the pattern, hence the separate test for two dots.
    return pattern.match(version).hasMatch() && !version.contains(QLatin1String(".."));
}

} // namespace tavimo
