#pragma once

#include "disk/DiskCleaner.h"
#include "disk/SystemCleaner.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "support/FakeClock.h"
#include "support/FakeCommandRunner.h"
#include "support/FakeFileFacts.h"
#include "support/FakeSystemCleanupPlatform.h"
#include "support/HeldQueues.h"
#include "support/ImmediateQueues.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::test {

// System folders built on disk under a scratch folder, in the macOS layout, with
// the platform, sizes and runner faked. Every entry reads 2,000,000 bytes unless
// the test sizes it.
struct SystemCleanerRig {
    TempDir dir;
    FakeSystemCleanupPlatform platform;
    FakeFileFacts files;
    FakeClock clock;
    FakeCommandRunner runner;

    SystemCleanerRig() {
        files.others = FakeFileFacts::file(2000000);
        SystemCleanupPlatform::Roots& r = platform.fixtureRoots;
        r.caches = folder("Library/Caches");
        r.logs = folder("Library/Logs");
        r.crashReports = folder("Library/Logs/DiagnosticReports");
        r.systemLogs = folder("private/var/log");
        r.temporary << folder("T") << folder("C");
        r.applications = folder("Applications");
        QDir().mkpath(home());
    }

    QString home() const { return dir.file("home"); }
    QString folder(const QString& relative) const {
        QDir().mkpath(dir.file(relative));
        return dir.file(relative);
    }
    // A file of `relative`, last modified and read `ageSeconds` before the clock's now.
    QString file(const QString& relative, double ageSeconds = 30 * 86400.0) const {
        const QString path = dir.write(relative, "x");
        age(path, ageSeconds);
        return path;
    }
    void age(const QString& path, double ageSeconds) const {
        const qint64 ms = clock.now().toMSecsSinceEpoch() - qint64(ageSeconds * 1000);
        const timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        const timespec times[2] = {t, t};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    // The batch's steps run for real in a shell, as the administrator runner would.
    void runStepsInShell() {
        runner.adminHandler = [](const QStringList& pieces) {
            LinuxCommandRunner shell;
            return LinuxCommandRunner::adminResult(
                shell.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pieces.join(QStringLiteral("; "))}),
                false);
        };
    }

    SystemCleaner::Services services(DiskCleaner* disk, dispatch::Queues queues = immediateQueues()) {
        SystemCleaner::Services s;
        s.platform = &platform;
        s.runner = &runner;
        s.files = &files;
        s.clock = &clock;
        s.disk = disk;
        s.home = home();
        s.queues = std::move(queues);
        return s;
    }
};

} // namespace tavimo::test
