/*
 * Lists the mount points below the user's media folders and /mnt, read anew from mountinfo on each
 * call.
 */
#include "platform/linux/MountinfoPeerVolumes.h"

#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxVolumeSource.h"

#include <pwd.h>
#include <unistd.h>

namespace tavimo {

MountinfoPeerVolumes::MountinfoPeerVolumes(QString procRoot, QString user)
    : proc_(std::move(procRoot)), user_(std::move(user)) {
    if (user_.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) user_ = QString::fromLocal8Bit(pw->pw_name);
    }
}

QStringList MountinfoPeerVolumes::mountPoints() const {
    const QList<LinuxVolumeSource::MountLine> lines = LinuxVolumeSource::parseMountInfo(
        linuxfs::readSmallFile(proc_ + QStringLiteral("/self/mountinfo")).value_or(QByteArray()));
    QStringList roots;
    // A slash in the name would make the prefixes name a deeper folder, so without a plain name
    // only /mnt/ is searched.
    if (!user_.isEmpty() && !user_.contains(u'/')) {
        roots << QStringLiteral("/media/") + user_ + u'/' << QStringLiteral("/run/media/") + user_ + u'/';
    }
    roots << QStringLiteral("/mnt/");
    QStringList found;
    // The result follows the order of the roots, then of the mount table. A path mounted twice
    // appears once, and /mnt itself does not match "/mnt/".
    for (const QString& root : roots) {
        for (const LinuxVolumeSource::MountLine& line : lines) {
            if (line.path.size() > root.size() && line.path.startsWith(root) && !found.contains(line.path))
                found << line.path;
        }
    }
    return found;
}

PeerVolumes& PeerVolumes::system() {
    static MountinfoPeerVolumes volumes;
    return volumes;
}

} // namespace tavimo
