/*
 * Turns the kernel's mount table into volumes, mounts and disk names. The queries volumes, mounts
 * and wholeDiskName each read mountinfo afresh, go from a mount line to its block device's folder
 * in sysfs through deviceFolder, and from there down to the whole disk through wholeDiskFolder.
 * Labels and UUIDs come from the symlink folders under the dev root and are matched by the device
 * folder's last component. Only the root folders and the user name are kept between calls.
 */
#include "platform/linux/LinuxVolumeSource.h"

#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavimo {

namespace {

// Undoes escapes of one byte written as `lead` and `digits` digits in `base`.
QByteArray unescape(const QByteArray& in, QByteArrayView lead, int digits, int base) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An escape cut short by the end of the input, or one whose digits give no byte value, is
        // copied as it stands.
        if (QByteArrayView(in).sliced(i).startsWith(lead) && i + lead.size() + digits <= in.size()) {
            bool ok = false;
            const int code = in.mid(i + lead.size(), digits).toInt(&ok, base);
            if (ok && code < 256) {
                out.append(char(code));
                // For "\040" this skips 3 and the loop's ++i the fourth, so reading goes on after
                // the escape. A decoded byte is not looked at again: "\134040" gives the text
                // "\040", not a space.
                i += lead.size() + digits - 1;
                continue;
            }
        }
        out.append(in[i]);
    }
    return out;
}

// mountinfo writes space, tab, newline and backslash in paths as three octal digits.
QString unescapeOctal(const QByteArray& field) { return QFile::decodeName(unescape(field, "\\", 3, 8)); }

// udev writes unsafe characters of a label as \xHH.
QString unescapeHex(const QString& name) { return QString::fromUtf8(unescape(QFile::encodeName(name), "\\x", 2, 16)); }

} // namespace

// Matches the exact type name. A type not listed here counts as local in volumes(), and is then
// left out unless a block device is found for it.
bool LinuxVolumeSource::isNetworkFileSystem(const QString& type) {
    static const QSet<QString> types{
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),        QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),       QStringLiteral("ncpfs"),
        QStringLiteral("afs"),        QStringLiteral("ceph"),        QStringLiteral("glusterfs"),
        QStringLiteral("sshfs"),      QStringLiteral("fuse.sshfs"),  QStringLiteral("fuse.rclone"),
        QStringLiteral("davfs"),      QStringLiteral("fuse.davfs2"), QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.curlftpfs"),
    };
    return types.contains(type);
}

namespace {

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

} // namespace

// Slaves are followed before the partition test, since a mapped device may sit on a partition:
// dm-0 leads to its slave sda2, which has a "partition" file, so its parent folder sda is the
// answer. The slave's link is resolved first, because the parent is taken from the path. Of
// several slaves the first listed is followed, and depth ends the descent after 8 steps.
QString LinuxVolumeSource::wholeDiskFolder(const QString& device, int depth) {
    if (depth < 8) {
        const QStringList slaves = linuxfs::listFolder(device + QStringLiteral("/slaves")).value_or(QStringList());
        if (!slaves.isEmpty()) {
            const QString slave = QFileInfo(device + QStringLiteral("/slaves/") + slaves.first()).canonicalFilePath();
            if (!slave.isEmpty()) return wholeDiskFolder(slave, depth + 1);
        }
    }
    if (QFileInfo::exists(device + QStringLiteral("/partition"))) return QFileInfo(device).path();
    return device;
}

// The result points into `lines`, so the list must outlive it. The added slash keeps /data from
// holding /database; "/" needs its own test, as adding a slash would make it "//".
const LinuxVolumeSource::MountLine* LinuxVolumeSource::mountHolding(const QList<MountLine>& lines, const QString& path) {
    const LinuxVolumeSource::MountLine* best = nullptr;
    for (const auto& line : lines) {
        const bool holds = line.path == QStringLiteral("/") || path == line.path ||
                           path.startsWith(line.path + QLatin1Char('/'));
        // The later of two mounts at one path hides the earlier.
        if (holds && (!best || line.path.size() >= best->path.size())) best = &line;
    }
    return best;
}

LinuxVolumeSource::LinuxVolumeSource(QString procRoot, QString sysRoot, QString devRoot, QString user)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)), dev_(std::move(devRoot)), user_(std::move(user)) {
    // When the user has no passwd entry the name stays empty, and isShownPath then hides all of
    // /run/media.
    if (user_.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid())) user_ = QString::fromLocal8Bit(pw->pw_name);
    }
}

// Each entry is a symlink named by the label, such as DATA to ../../sdb1, so the target's last
// component becomes the key. An unreadable folder gives an empty table.
QHash<QString, QString> LinuxVolumeSource::labelsByDevice(const QString& devRoot) {
    QHash<QString, QString> labels;
    const QString byLabel = devRoot + QStringLiteral("/disk/by-label/");
    for (const QString& label : linuxfs::listFolder(byLabel).value_or(QStringList()))
        labels.insert(lastComponent(QFileInfo(byLabel + label).symLinkTarget()), unescapeHex(label));
    return labels;
}

QList<LinuxVolumeSource::MountLine> LinuxVolumeSource::parseMountInfo(const QByteArray& text) {
    QList<MountLine> lines;
    for (const QByteArray& row : text.split('\n')) {
        const QList<QByteArray> fields = row.split(' ');
        // The number of optional fields before the dash varies, so type, source and the file
        // system's options are counted from it, while the first six fields have fixed places. Rows
        // that are too short, such as the empty one after the last newline, are skipped.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 10 || dash < 6 || dash + 2 >= fields.size()) continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        bool okMajor = false, okMinor = false;
        MountLine line;
        line.major = numbers.value(0).toUInt(&okMajor);
        line.minor = numbers.value(1).toUInt(&okMinor);
        if (!okMajor || !okMinor) continue;
        line.root = unescapeOctal(fields[3]);
        line.path = unescapeOctal(fields[4]);
        line.fileSystem = QString::fromLatin1(fields[dash + 1]);
        line.source = unescapeOctal(fields[dash + 2]);
        // The options are split at commas so that "errors=remount-ro" is not taken for "ro".
        for (const QByteArray& options : {fields[5], fields.value(dash + 3)})
            if (options.split(',').contains("ro")) line.readOnly = true;
        lines << line;
    }
    return lines;
}

QList<LinuxVolumeSource::MountLine> LinuxVolumeSource::readMounts() const {
    return parseMountInfo(linuxfs::readSmallFile(proc_ + QStringLiteral("/self/mountinfo")).value_or(QByteArray()));
}

QString LinuxVolumeSource::deviceFolder(const MountLine& line) const {
    // Major 0 marks a file system without a block device number of its own. For others the link
    // /sys/dev/block/8:1 is resolved to the real folder, where a partition lies inside its disk,
    // as wholeDiskFolder expects.
    if (line.major != 0) {
        const QString byNumber = QFileInfo(sys_ + QStringLiteral("/dev/block/%1:%2").arg(line.major).arg(line.minor))
                                     .canonicalFilePath();
        if (!byNumber.isEmpty()) return byNumber;
    }
    // Some file systems (btrfs) report a device number of their own; the source names the device.
    if (line.source.startsWith(QStringLiteral("/dev/")))
        return QFileInfo(sys_ + QStringLiteral("/class/block/") + lastComponent(line.source)).canonicalFilePath();
    return QString();
}

// The user's media folder is tested first because /run below would hide it; the folder itself,
// with nothing after it, is not shown.
bool LinuxVolumeSource::isShownPath(const QString& path) const {
    const QString media = QStringLiteral("/run/media/") + user_ + QLatin1Char('/');
    if (!user_.isEmpty() && path.startsWith(media) && path.size() > media.size()) return true;
    for (const char* hidden : {"/proc", "/sys", "/dev", "/snap", "/run"}) {
        const QString top = QLatin1String(hidden);
        if (path == top || path.startsWith(top + QLatin1Char('/'))) return false;
    }
    return true;
}

QList<VolumeSource::Volume> LinuxVolumeSource::volumes() const {
    const QList<MountLine> lines = readMounts();
    const QHash<QString, QString> labels = labelsByDevice(dev_);
    QHash<QString, QString> uuids;
    const QString byUuid = dev_ + QStringLiteral("/disk/by-uuid/");
    for (const QString& uuid : linuxfs::listFolder(byUuid).value_or(QStringList()))
        uuids.insert(lastComponent(QFileInfo(byUuid + uuid).symLinkTarget()), uuid);

    QList<Volume> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const MountLine& line = lines[i];
        bool hiddenLater = false;
        // Only the last mount at a path can be reached, so earlier ones are dropped.
        for (qsizetype j = i + 1; j < lines.size() && !hiddenLater; ++j) hiddenLater = lines[j].path == line.path;
        if (hiddenLater || !isShownPath(line.path)) continue;
        const bool network = isNetworkFileSystem(line.fileSystem);
        const QString device = network ? QString() : deviceFolder(line);
        // Drops file systems held in memory or made by the kernel, such as tmpfs.
        if (!network && device.isEmpty()) continue;

        Volume v;
        v.path = line.path;
        v.capacity = capacity(line.path);
        v.isLocal = !network;
        v.isRootFileSystem = line.path == QStringLiteral("/");
        v.isReadOnly = line.readOnly;
        if (!network) {
            v.name = labels.value(lastComponent(device));
            if (const auto uuid = uuids.find(lastComponent(device)); uuid != uuids.end()) v.uuid = *uuid;
            // The model and the removable flag are kept in the disk's folder, not in a
            // partition's.
            const QString disk = wholeDiskFolder(device);
            if (const auto model = linuxfs::readSmallFile(disk + QStringLiteral("/device/model")))
                v.diskModel = QString::fromUtf8(*model).remove(u'\n');
            v.wholeDisk = lastComponent(disk);
            v.isDiskImage = v.wholeDisk->startsWith(QStringLiteral("loop"));
            // USB hard disks often report 0 here too, so the sysfs path must also be free of a USB
            // bus.
            if (const auto removable = linuxfs::readTrimmed(disk + QStringLiteral("/removable")))
                v.isInternal = *removable == "0" && !disk.contains(QStringLiteral("/usb"));
        }
        found << v;
    }
    return found;
}

// Unlike volumes(), this keeps hidden mounts and those without a device, whose wholeDisk stays
// unset.
QList<VolumeSource::Mount> LinuxVolumeSource::mounts() const {
    QList<Mount> found;
    for (const MountLine& line : readMounts()) {
        Mount m;
        m.path = line.path;
        m.device = makedev(line.major, line.minor);
        // A bind mount of a subfolder has that folder as its root, not "/".
        m.isFileSystemTop = line.root == QStringLiteral("/");
        const QString device = deviceFolder(line);
        if (!device.isEmpty()) m.wholeDisk = lastComponent(wholeDiskFolder(device));
        found << m;
    }
    return found;
}

std::optional<QString> LinuxVolumeSource::wholeDiskName(const QString& path) const {
    const QList<MountLine> lines = readMounts();
    // Symlinks are resolved so that the mount found is the one holding the data; a path that does
    // not exist gives an empty result and is only cleaned up.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const MountLine* line = mountHolding(lines, canonical.isEmpty() ? QDir::cleanPath(path) : canonical);
    if (!line) return std::nullopt;
    const QString device = deviceFolder(*line);
    if (device.isEmpty()) return std::nullopt;
    return lastComponent(wholeDiskFolder(device));
}

std::optional<VolumeSource::Capacity> LinuxVolumeSource::capacity(const QString& path) const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    const auto unit = std::int64_t(st.f_frsize);
    Capacity c;
    c.total = std::int64_t(st.f_blocks) * unit;
    c.available = std::int64_t(st.f_bavail) * unit;
    // Linux keeps no purgeable space that it would free for important work.
    c.availableForImportantUse = c.available;
    // Used counts from f_bfree, available from f_bavail, which leaves out blocks reserved for
    // root. With 1000 blocks, 300 free and 250 available, used is 700 blocks, so used and
    // available add up to less than the total.
    c.used = (std::int64_t(st.f_blocks) - std::int64_t(st.f_bfree)) * unit;
    return c;
}

VolumeSource& VolumeSource::system() {
    static LinuxVolumeSource source;
    return source;
}

} // namespace tavimo
