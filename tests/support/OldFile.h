#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace tavimo::test {

// A file last opened and changed `days` ago, whose access time any read would move
// (the default relatime mount moves a time that is not newer than the change time).
inline bool makeOld(const QString& path, int days) {
    const struct timespec then{std::time(nullptr) - days * 86'400L, 0};
    const struct timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The file's access time in whole seconds; -1 when it cannot be read.
inline long long accessSeconds(const QString& path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_atim.tv_sec;
}

} // namespace tavimo::test
