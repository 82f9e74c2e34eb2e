#include "disk/CleanerHome.h"
#include "disk/DiskCleaner.h"
#include "disk/SystemCleaner.h"
#include "platform/ByteCountFormatter.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxSystemCleanup.h"
#include "support/ChildTestRun.h"
#include "support/FakeClock.h"
#include "support/FakeFileFacts.h"
#include "support/HeldQueues.h"
#include "support/ImmediateQueues.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;
using namespace tavimo::test;

namespace {

// A real user of this machine other than root, to hand the Trash to.
std::optional<std::pair<uid_t, gid_t>> someUser() {
    ::setpwent();
    std::optional<std::pair<uid_t, gid_t>> found;
    while (const passwd* p = ::getpwent()) {
        if (p->pw_uid >= 1000 && p->pw_uid < 65534) {
            found = {p->pw_uid, p->pw_gid};
            break;
        }
        if (p->pw_uid == 65534 && !found) found = {p->pw_uid, p->pw_gid};
    }
    ::endpwent();
    return found;
}

QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char(seed + (i * 7) % 251);
    return bytes;
}

void writeOwned(const QString& path, const QByteArray& bytes, mode_t mode) {
    TempDir::writeTo(path, bytes);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

uid_t ownerOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_uid;
}

// The processes whose working folder lies at or below `folder`: the cleanup's root line
// and the programs it runs stand inside the folder they fill.
std::vector<pid_t> workingIn(const QString& folder) {
    std::vector<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const pid_t pid = pid_t(entry.toInt());
        if (pid <= 0 || pid == ::getpid()) continue;
        const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        if (cwd == folder || cwd.startsWith(folder + u'/')) found.push_back(pid);
    }
    return found;
}

} // namespace

// A system cleanup of real files as root, across file systems (the sources on a file
// system of their own, the Trash on another), whose root line is held in the middle of
// copying a big crash report until well past the administrator bound, then let go. Every
// file ends whole in one place, everything in the Trash is the user's and the user can
// empty it, and the sentence says what moved.
TEST(SystemCleanerAsRoot, ACleanupHeldPastItsBoundLeavesEveryFileWholeAndTheUsers) {
    if (!inChildTestRun()) {
        if (::geteuid() != 0) GTEST_SKIP() << "Only root runs the cleanup's root line without a prompt.";
        if (const auto why = privateMountNamespaceMissing())
            GTEST_SKIP() << "The test needs a private mount namespace: " << why->toStdString();
        const ChildTestOutcome child = runInChildTest({QStringLiteral("/usr/bin/unshare"), QStringLiteral("--mount"),
                                                       QStringLiteral("--propagation"), QStringLiteral("private")});
        if (child.skipped) GTEST_SKIP() << "The child test program skipped (its reason is above).";
        return;
    }
    const auto user = someUser();
    if (!user) GTEST_SKIP() << "No user other than root on this machine to hand the Trash to.";
    const auto [uid, gid] = *user;

    TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString system = dir.file(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(system));
    if (::mount("tavimo-test", QFile::encodeName(system).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        GTEST_SKIP() << "No tmpfs can be mounted here: " << std::strerror(errno);
    // Gone before the scratch folder, which can then be removed.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(system).constData(), MNT_DETACH); });
    const QString crash = system + QStringLiteral("/crash");
    const QString log = system + QStringLiteral("/log");
    QDir().mkpath(crash);
    QDir().mkpath(log);

    // Root's files: a big crash report first, a bundle folder, rotated logs.
    struct Source {
        QString path;
        std::map<QString, QByteArray> files;  // relative to the entry ("" for the entry itself)
    };
    std::vector<Source> sources;
    sources.push_back({crash + QStringLiteral("/big.crash"), {{QString(), pattern(256 << 20, 'a')}}});
    sources.push_back({crash + QStringLiteral("/bundle"),
                       {{QStringLiteral("/inner.core"), pattern(3 << 20, 'b')}, {QStringLiteral("/deep/notes"), "n\n"}}});
    sources.push_back({log + QStringLiteral("/syslog.2.gz"), {{QString(), pattern(1 << 20, 'c')}}});
    sources.push_back({log + QStringLiteral("/kern.log.1"), {{QString(), "kernel\n"}}});
    for (const Source& s : sources)
        for (const auto& [relative, bytes] : s.files) writeOwned(s.path + relative, bytes, 0600);
    // A read-only folder: its copy's last rename must not need to write into it.
    ::chmod(QFile::encodeName(crash + QStringLiteral("/bundle/deep")).constData(), 0555);
    ::chmod(QFile::encodeName(crash + QStringLiteral("/bundle")).constData(), 0555);

    // The user's home and Trash, as the user's desktop made them.
    const QString home = dir.file(QStringLiteral("home"));
    const QString trash = home + QStringLiteral("/.local/share/Trash");
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    for (const QString& p : {home, home + "/.local", home + "/.local/share", trash, trash + "/files", trash + "/info"})
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), uid, gid), 0);
    ::chmod(QFile::encodeName(home).constData(), 0700);

    LinuxSystemCleanup::Places places;
    places.crashReports = crash;
    places.systemLogs = log;
    places.trash = trash;
    places.uid = uid;
    LinuxSystemCleanup platform(places);
    const std::chrono::milliseconds bound(2000);
    LinuxCommandRunner runner({.process = bound, .admin = bound});
    CleanerHome diskHome;
    HeldQueues diskQueues;
    DiskCleaner disk([&] {
        DiskCleaner::Services s = diskHome.services();
        s.queues = diskQueues.queues();
        return s;
    }());
    FakeFileFacts files;
    FakeClock clock;
    SystemCleaner::Services services;
    services.platform = &platform;
    services.runner = &runner;
    services.files = &files;
    services.clock = &clock;
    services.disk = &disk;
    services.home = home;
    services.uid = uid;
    services.queues = immediateQueues();
    SystemCleaner cleaner(services);

    QList<SystemCleaner::PlannedFile> planned;
    std::int64_t total = 0;
    for (const Source& s : sources) {
        std::int64_t size = 0;
        for (const auto& [relative, bytes] : s.files) size += bytes.size();
        planned.push_back({s.path, size});
        total += size;
    }

    auto running = std::async(std::launch::async, [&] { return cleaner.runCleanup(home, planned, uid, {}); });
    // Hold the root line while the big report is half copied, until well past the bound.
    const QString trashFiles = trash + QStringLiteral("/files");
    std::vector<pid_t> held;
    while (held.empty() && running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        for (QDirIterator it(trashFiles, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QFileInfo copy(it.next());
            if (!copy.fileName().endsWith(QStringLiteral("big.crash")) || copy.size() <= 0 || copy.size() >= (256 << 20))
                continue;
            for (const pid_t pid : workingIn(QDir(trashFiles).canonicalPath()))
                if (::kill(pid, SIGSTOP) == 0) held.push_back(pid);
            break;
        }
    }
    if (held.empty()) std::printf("the copy was done before it could be held; the end state is checked alone\n");
    running.wait_for(bound + std::chrono::seconds(2));
    for (const pid_t pid : held) ::kill(pid, SIGCONT);
    const SystemCleaner::CleanOutcome outcome = running.get();
    cleaner.finishClean(outcome);

    // Each entry is whole in exactly one place.
    const QStringList folders = QDir(trashFiles).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    ASSERT_LE(folders.size(), 1) << qPrintable(folders.join(", "));
    const QString folder = folders.isEmpty() ? QString() : trashFiles + u'/' + folders.first();
    std::int64_t movedBytes = 0;
    QStringList expectedNames;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        SCOPED_TRACE(s.path.toStdString());
        const QString name = QStringLiteral("%1-%2").arg(i).arg(QFileInfo(s.path).fileName());
        const QString landed = folder.isEmpty() ? QString() : folder + u'/' + name;
        const bool atSource = present(s.path);
        const bool inTrash = !landed.isEmpty() && present(landed);
        EXPECT_NE(atSource, inTrash) << "in both places, or in neither";
        const QString where = inTrash ? landed : s.path;
        for (const auto& [relative, bytes] : s.files)
            EXPECT_TRUE(contents(where + relative) == bytes) << "not whole: " << qPrintable(where + relative);
        if (inTrash) {
            expectedNames << name;
            movedBytes += planned[qsizetype(i)].size;
        }
    }
    if (!folder.isEmpty()) {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.sort();
        expectedNames.sort();
        EXPECT_EQ(names, expectedNames) << "a copy left half made in the Trash";
    }

    // Everything in the Trash is the user's, folders included, and the user can empty it.
    for (QDirIterator it(trashFiles, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        EXPECT_EQ(ownerOf(path), uid) << "not the user's: " << qPrintable(path);
    }
    if (!folder.isEmpty()) {
        LinuxCommandRunner tools;
        const ProcessResult emptied = tools.runProcess(
            QStringLiteral("/usr/bin/setpriv"),
            {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups"),
             QStringLiteral("--"), QStringLiteral("/bin/rm"), QStringLiteral("-rf"), QStringLiteral("--"), folder});
        EXPECT_EQ(emptied.status, 0) << qPrintable(emptied.output);
        EXPECT_FALSE(present(folder)) << "the user could not empty the Trash";
    }

    // The sentence says what moved.
    const QString message = cleaner.message().value_or(QString());
    const QString moved = QStringLiteral("Moved about ") + byteCountText(movedBytes) +
                          QStringLiteral(" to the Trash, in a folder named \"Tavimo cleanup\". Empty the Trash to free the space.");
    if (movedBytes == total) EXPECT_EQ(message, moved);
    else if (movedBytes > 0) EXPECT_TRUE(message.startsWith(moved)) << qPrintable(message);
    else EXPECT_TRUE(message.startsWith(QStringLiteral("System cleanup didn't run: "))) << qPrintable(message);
    EXPECT_EQ(movedBytes, total) << "the cleanup the user allowed did not run to its end";
}
