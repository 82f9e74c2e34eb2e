// The drive speed test of one folder, as the Disk speed card runs it: a 512 MB file
// written with caching off and flushed, read back, deleted. Prints the write and read
// speeds in MB/s (1 MB = 1,048,576 bytes), and "buffered" when the file system refused
// uncached I/O, so scripts/bench-drivespeed.sh can set them beside fio.
#include "disk/DiskSpeedTester.h"
#include "platform/Clock.h"
#include "platform/VolumeSource.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Whether this file system takes uncached I/O, asked the same way the test asks.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.tavimo-direct-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_DIRECT, 0600);
    const bool direct = fd >= 0;
    if (fd >= 0) ::close(fd);
    ::unlink(probe.constData());

    const auto outcome = tavimo::DiskSpeedTester::runTest(512, folder, [](const QString&) {},
                                                          tavimo::VolumeSource::system(), tavimo::Clock::system());
    if (outcome.failure) {
        std::fprintf(stderr, "%s\n", outcome.failure->toUtf8().constData());
        return 1;
    }
    std::printf("%.1f %.1f%s\n", outcome.writeMBps, outcome.readMBps, direct ? "" : " buffered");
    return 0;
}
