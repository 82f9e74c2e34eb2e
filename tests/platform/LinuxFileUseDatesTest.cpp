/*
 * Checks the dates read for a path on Linux: files give access and modification time, folders only
 * the latter, and a missing path gives none at all. The date of adding stays none.
 */
#include "platform/linux/LinuxFileUseDates.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tavimo;

namespace {

void setTimes(const QString& path, qint64 accessed, qint64 modified) {
    // utimensat takes the access time first. The nanoseconds are 0 so that the dates compare equal
    // to whole seconds.
    const timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()); }

} // namespace

TEST(LinuxFileUseDates, AccessTimeOfFilesOnlyAndTheModificationDate) {
    test::TempDir dir;
    const QString file = dir.write("movie.mov", "x");
    // Set after the content is written, since writing would move the times. The two values differ,
    // so a mix-up of the dates would show.
    setTimes(file, 1'700'000'000, 1'600'000'000);
    const QString folder = dir.file("Project");
    QDir().mkpath(folder);
    setTimes(folder, 1'700'000'000, 1'650'000'000);
    const LinuxFileUseDates source;

    const FileUseDates::Dates fileDates = source.dates(file);
    EXPECT_EQ(fileDates.lastOpened, at(1'700'000'000));
    EXPECT_EQ(fileDates.modified, at(1'600'000'000));
    EXPECT_EQ(fileDates.added, std::nullopt);

    const FileUseDates::Dates folderDates = source.dates(folder);
    EXPECT_EQ(folderDates.lastOpened, std::nullopt) << "listing a folder moves its access time";
    EXPECT_EQ(folderDates.modified, at(1'650'000'000));

    const FileUseDates::Dates missing = source.dates(dir.file("gone"));
    EXPECT_FALSE(missing.lastOpened || missing.modified || missing.added);
}
