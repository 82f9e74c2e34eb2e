/*
 * Reads a path's dates from one lstat call, in UTC with milliseconds kept; a failed call yields a
 * default Dates.
 */
#include "platform/linux/LinuxFileUseDates.h"

#include "platform/PathBytes.h"

#include <QTimeZone>

#include <sys/stat.h>

namespace tavimo {

namespace {

QDateTime fromTimespec(const timespec& t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000, QTimeZone::utc());
}

} // namespace

FileUseDates::Dates LinuxFileUseDates::dates(const QString& path) const {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link reports its own times, not its target's.
    if (::lstat(pathBytes(path).constData(), &st) != 0) return {};
    Dates d;
    if (!S_ISDIR(st.st_mode)) d.lastOpened = fromTimespec(st.st_atim);
    d.modified = fromTimespec(st.st_mtim);
    return d;
}

FileUseDates& FileUseDates::system() {
    static LinuxFileUseDates dates;
    return dates;
}

} // namespace tavimo
