/*
 * Finds the program file and the owner's account name of a process by its id, from /proc and the
 * user database. Each lookup reads afresh and keeps no state, and gives nothing when a step fails,
 * as when the process has ended.
 */
#include "platform/linux/LinuxProcessIdentity.h"

#include "platform/DecimalText.h"

#include <QFile>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace tavimo {

namespace {

QByteArray procPath(std::int32_t pid, const char* entry) {
    return "/proc/" + QByteArray::number(pid) + "/" + entry;
}

// The first number of the "Uid:" line: real, effective, saved and file-system ids follow.
std::optional<uid_t> realUserID(std::int32_t pid) {
    QFile status(QString::fromLatin1(procPath(pid, "status")));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        // The ids are split by tabs, which simplified() turns into single spaces: "\t1000\t1000"
        // becomes "1000 1000", and field 0 is "1000".
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        return parseDecimal<uid_t>(QString::fromLatin1(fields.value(0)));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> LinuxProcessIdentity::location(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::readlink(procPath(pid, "exe").constData(), buffer, sizeof buffer);
    // readlink neither ends the text with a zero nor reports a cut, so a result that fills all
    // 4096 bytes may be incomplete and is refused.
    if (n <= 0 || n == ssize_t(sizeof buffer)) return std::nullopt;
    QByteArray path(buffer, n);
    // A replaced or removed executable still names the program that runs.
    if (path.endsWith(" (deleted)")) path.chop(10);
    return QFile::decodeName(path);
}

std::optional<QString> LinuxProcessIdentity::user(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    const std::optional<uid_t> uid = realUserID(pid);
    if (!uid) return std::nullopt;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 where the system sets no size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An id without an account returns 0 but leaves `found` null, so both are checked.
    if (::getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    // pw_name points into `buffer`, so it is copied before returning.
    return QString::fromLocal8Bit(found->pw_name);
}

const ProcessIdentity& ProcessIdentity::system() {
    static const LinuxProcessIdentity identity;
    return identity;
}

} // namespace tavimo
