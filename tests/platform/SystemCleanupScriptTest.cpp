/*
 * Checks the shell steps that move chosen files into a dated Trash folder, first as text for macOS
 * and Linux, then by running the Linux ones on fixture folders. prepareDestination reserves a
 * name, cleanupSteps turns destination and files into shell lines, runAdminBatch runs them and
 * reports success per step, and releaseDestination ends the reservation. The lines depend on each
 * other: the first sets ok and enters the new folder, and the moves need both. The last test
 * checks which folders are offered for cleaning.
 */
#include "platform/AdminBatch.h"
#include "platform/linux/LinuxCommandRunner.h"
#include "platform/linux/LinuxSystemCleanup.h"
#include "platform/macos/MacSystemCleanup.h"
#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;
using tavimo::test::FakeCommandRunner;
using tavimo::test::TempDir;

namespace {

const QString kName = QStringLiteral("Tavimo cleanup 2026-03-02 10.00");
const QDateTime kWhen(QDate(2026, 3, 2), QTime(10, 0, 7));

// Builds the expected first step. find does not follow a link here, so a Trash that is a link or
// has another owner stops it, and mkdir fails if anything, even a dangling link, already has the
// name. After cd, the physical path must be the resolved Trash plus the name, and the folder must
// be empty and owned by whoever runs the script, so one swapped in between is refused. Only then
// is ok set; otherwise the shell goes to / and false marks the step as failed.
QString prepareLine(const QString& trash, const QString& uid) {
    return "ok=; F='" + trash + "'; T=\"$F\"/'" + kName +
           "'; if [ -n \"$(find \"$F\" -maxdepth 0 -type d -user " + uid +
           " 2>/dev/null)\" ] && R=$(cd -P -- \"$F\" && pwd -P) && mkdir -m 700 -- \"$T\" 2>/dev/null && "
           "cd -P -- \"$T\" 2>/dev/null && [ \"$(pwd -P)\" = \"$R\"/'" + kName +
           "' ] && [ -n \"$(find . -maxdepth 0 -type d -user \"$(id -u)\" -empty)\" ]; then ok=1; else cd /; "
           "echo 'Couldn'\\''t make a safe folder for the cleanup in the Trash.' >&2; false; fi";
}

// Without ok the step fails before it touches the file. Afterwards the target must exist; -L is
// asked too, because -e follows links and is false for a moved link that points nowhere.
QString moveLine(const QString& move, const QString& from, const QString& to) {
    return "[ -n \"$ok\" ] && " + move + " " + from + " " + to + " && { [ -e " + to + " ] || [ -L " + to + " ]; }";
}

// Removes the folder again if nothing, hidden files included, ended up in it. An if whose
// condition is false still exits with 0, so this step succeeds even when the first one failed.
const QString kTidy = "if [ -n \"$ok\" ] && [ -z \"$(ls -A)\" ]; then cd -P .. && rmdir -- '" + kName + "'; fi; cd /";

// Runs the batch for real: as root through the administrator runner itself (which
// then needs no prompt), else in a shell with the test's own rights.
AdminBatchResult runForReal(const QStringList& steps) {
    if (::geteuid() == 0) {
        LinuxCommandRunner admin;
        return runAdminBatch(admin, steps);
    }
    FakeCommandRunner runner;
    // Joining the pieces with "; " runs them in one shell, so ok and the working directory from
    // the first step reach the later ones, and a failed step does not stop those after it.
    runner.adminHandler = [](const QStringList& pieces) {
        LinuxCommandRunner shell;
        return LinuxCommandRunner::adminResult(
            shell.runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pieces.join(QStringLiteral("; "))}),
            false);
    };
    return runAdminBatch(runner, steps);
}

// lstat looks at a link itself rather than its target. For a missing path the zeroed struct yields
// uid 0, so comparing it with the user 4321 fails.
uid_t ownerOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_uid;
}

} // namespace

// Compares the whole macOS script as text. Two sources called same get the prefixes 0- and 1-, so
// neither lands on the other, and an apostrophe closes the quoted text, follows escaped, and opens
// it again.
TEST(CleanupScript, MacStepsAreTheMendedScript) {
    FakeCommandRunner runner;
    macos::MacSystemCleanup mac(runner, QStringLiteral("/private/var/folders/xy/abc/T/"), {});
    const SystemCleanupPlatform::Steps steps =
        mac.cleanupSteps({QStringLiteral("/Users/al/.Trash"), kName},
                         {"/Library/Caches/same", "/private/var/folders/xy/abc/T/same", "/Library/Caches/it's"}, 501,
                         {"2026-03-01-090112", "2026-03-01-11a233", "2026-03-01-100233"});
    const QString mv = QStringLiteral("mv -n --");
    EXPECT_EQ(steps.lines,
              QStringList({prepareLine("/Users/al/.Trash", "501"),
                           moveLine(mv, "'/Library/Caches/same'", "'./0-same'"),
                           moveLine(mv, "'/private/var/folders/xy/abc/T/same'", "'./1-same'"),
                           moveLine(mv, "'/Library/Caches/it'\\''s'", "'./2-it'\\''s'"),
                           "[ -n \"$ok\" ] && chown -R -P 501:staff .", kTidy,
                           "/usr/bin/tmutil deletelocalsnapshots 2026-03-01-090112 >/dev/null",
                           "/usr/bin/tmutil deletelocalsnapshots 2026-03-01-100233 >/dev/null"}));
    EXPECT_EQ(steps.fileStep, (std::vector<int>{1, 2, 3}));
    // Lines count from 0: folder, three moves, chown, tidying, then snapshots at 6 and 7. The
    // second date has a letter in it, so it gets no line and -1.
    EXPECT_EQ(steps.snapshotStep, (std::vector<int>{6, -1, 7}));
    EXPECT_EQ(mac.purgeCommand(),
              QStringLiteral("/usr/bin/tmutil thinlocalsnapshots / 999999999999 4 >/dev/null 2>&1 || true"));

    const SystemCleanupPlatform::Steps onlySnapshots = mac.cleanupSteps({}, {}, 501, {"2026-03-01-090112"});
    EXPECT_EQ(onlySnapshots.lines, QStringList({"/usr/bin/tmutil deletelocalsnapshots 2026-03-01-090112 >/dev/null"}));
    EXPECT_TRUE(onlySnapshots.fileStep.empty());
}

// Each file has a step of its own that moves it whole, as the user's where it lands; the
// user makes the folder, so nothing is left to hand over at the end.
TEST(CleanupScript, LinuxStepsMoveWithoutFollowingAndHaveNoSnapshots) {
    LinuxSystemCleanup lx{LinuxSystemCleanup::Places{}};
    const QString trash = QStringLiteral("/home/al/.local/share/Trash/files");
    const SystemCleanupPlatform::Steps steps =
        lx.cleanupSteps({trash, kName}, {"/var/log/same.1", "/var/crash/it's"}, 0, {"2026-03-01-090112"});
    ASSERT_EQ(steps.lines.size(), 4);
    EXPECT_TRUE(steps.lines[0].contains("/usr/bin/setpriv --reuid=0 --regid=0 --clear-groups -- mkdir -m 700 -- '" +
                                        kName + "'"))
        << qPrintable(steps.lines[0]);
    EXPECT_EQ(steps.lines[1], "tavimo_move '/var/log/same.1' './0-same.1' './.tavimo-partial-0'");
    EXPECT_EQ(steps.lines[2], "tavimo_move '/var/crash/it'\\''s' './1-it'\\''s' './.tavimo-partial-1'");
    EXPECT_EQ(steps.lines[3], kTidy);
    EXPECT_FALSE(steps.lines.join(";").contains("chown -R -P 0:0 ."));
    EXPECT_EQ(steps.fileStep, (std::vector<int>{1, 2}));
    EXPECT_EQ(steps.fileTarget, QStringList({trash + "/" + kName + "/0-same.1", trash + "/" + kName + "/1-it's"}));
    EXPECT_EQ(steps.snapshotStep, (std::vector<int>{-1}));
    EXPECT_TRUE(lx.cleanupSteps({}, {}, 0, {"2026-03-01-090112"}).lines.isEmpty());
    EXPECT_FALSE(lx.purgeCommand());
    EXPECT_TRUE(lx.localSnapshots().isEmpty());
}

// The real script on fixture folders. As root (as in CI) the files are handed to
// another user, as they would be to the user who asked for the cleanup.
class LinuxCleanupRun : public ::testing::Test {
protected:
    TempDir dir;
    // Only root may give files away, so without root the user is the one running the test and the
    // chown calls keep the owner.
    uid_t user = ::geteuid() == 0 ? 4321 : ::getuid();
    QString trash = dir.file("home/.local/share/Trash");
    QStringList sources;
    QString outside;

    // Makes three sources: a log, a file with an apostrophe in its name, and a folder holding a
    // file and a link. The link leads outside the sources, to a file whose owner later tells
    // whether it was followed.
    void SetUp() override {
        outside = dir.write("outside/secret", "keep");
        sources << dir.write("var/log/syslog.1", "a") << dir.write("var/crash/it's.crash", "b");
        QDir().mkpath(dir.file("var/crash/bundle"));
        sources << dir.file("var/crash/bundle");
        dir.write("var/crash/bundle/inner", "c");
        ASSERT_TRUE(QFile::link(outside, dir.file("var/crash/bundle/link")));
    }
    LinuxSystemCleanup platform() {
        LinuxSystemCleanup::Places places;
        places.trash = trash;
        places.uid = user;
        return LinuxSystemCleanup(places);
    }
    // Hands the Trash to the user, as it is on a real system.
    void giveTrashToUser() {
        for (const QString& p : {trash, trash + "/files", trash + "/info"})
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), user, gid_t(-1)), 0);
    }
    void expectAllInPlace() {
        for (const QString& s : sources) EXPECT_TRUE(QFileInfo::exists(s)) << qPrintable(s);
    }
};

TEST_F(LinuxCleanupRun, FilesLandInTheDatedFolderOwnedByTheUser) {
    LinuxSystemCleanup cleanup = platform();
    const std::optional<SystemCleanupPlatform::Destination> dest =
        cleanup.prepareDestination(dir.file("home"), kName, kWhen);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->folder(), trash + "/files/" + kName);
    // A Trash that is not the user's is refused, as the next test shows, so the hand-over comes
    // before the steps run.
    giveTrashToUser();

    const AdminBatchResult result = runForReal(cleanup.cleanupSteps(*dest, sources, user, {}).lines);
    EXPECT_TRUE(result.allSucceeded()) << qPrintable(result.message.value_or(QString()));
    cleanup.releaseDestination(*dest);

    const QString folder = dest->folder();
    for (const QString& s : sources) EXPECT_FALSE(QFileInfo::exists(s)) << qPrintable(s);
    // The prefix is the place in sources; inner and link keep their names, as the folder moves
    // whole.
    for (const char* name : {"0-syslog.1", "1-it's.crash", "2-bundle", "2-bundle/inner", "2-bundle/link"}) {
        EXPECT_EQ(ownerOf(folder + "/" + name), user) << name;
    }
    EXPECT_EQ(ownerOf(folder), user);
    if (::geteuid() == 0) {
        EXPECT_NE(ownerOf(outside), user) << "a link inside a moved folder is not followed";
    }
    QFile info(trash + "/info/" + kName + ".trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // Path is percent-encoded except for its slashes, so the name ends up as
    // Tavimo%20cleanup%202026-03-02%2010.00.
    EXPECT_EQ(info.readAll(), "[Trash Info]\nPath=" + QUrl::toPercentEncoding(dir.file("home/") + kName, "/") +
                                  "\nDeletionDate=2026-03-02T10:00:07\n");
}

TEST_F(LinuxCleanupRun, ALinkAtTheFoldersNameOrATrashThatIsALinkMovesNothing) {
    const QString elsewhere = dir.file("elsewhere");
    QDir().mkpath(elsewhere);
    {
        LinuxSystemCleanup cleanup = platform();
        const std::optional<SystemCleanupPlatform::Destination> dest =
            cleanup.prepareDestination(dir.file("home"), kName, kWhen);
        ASSERT_TRUE(dest);
        giveTrashToUser();
        // The link appears after the name was reserved, so it is the script that has to notice it,
        // not prepareDestination.
        ASSERT_TRUE(QFile::link(elsewhere, dest->folder()));
        const AdminBatchResult result = runForReal(cleanup.cleanupSteps(*dest, sources, user, {}).lines);
        EXPECT_EQ(result.succeeded, (std::vector<bool>{false, false, false, false, true}))
            << "only the tidying step, which has nothing to do, succeeds";
        EXPECT_EQ(result.message, "Couldn't make a safe folder for the cleanup in the Trash.");
        expectAllInPlace();
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    {
        const QString linked = dir.file("linked");
        ASSERT_TRUE(QFile::link(elsewhere, linked));
        // The link's target belongs to the user, so the link itself is the only ground left for
        // refusal.
        ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), user, gid_t(-1)), 0);
        LinuxSystemCleanup cleanup = platform();
        const AdminBatchResult result = runForReal(cleanup.cleanupSteps({linked, kName}, sources, user, {}).lines);
        // Index 0 is the folder step, 1 the move of the first source.
        EXPECT_FALSE(result.succeeded[1]);
        expectAllInPlace();
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    if (::geteuid() == 0) {
        // A Trash folder that is not the user's.
        LinuxSystemCleanup cleanup = platform();
        // Made by root and not handed over, so its owner is not the user 4321.
        const QString foreign = dir.file("foreign");
        QDir().mkpath(foreign);
        const AdminBatchResult result = runForReal(cleanup.cleanupSteps({foreign, kName}, sources, user, {}).lines);
        EXPECT_FALSE(result.succeeded[1]);
        expectAllInPlace();
        EXPECT_FALSE(QFileInfo::exists(foreign + "/" + kName));
    }
}

// The second call finds the name taken although no folder exists yet, and gets " 2". On release
// the folder decides: the first one was made, so its .trashinfo stays; the second never was, so
// its record goes.
TEST_F(LinuxCleanupRun, EachCleanupGetsAFolderOfItsOwnAndAnUnusedNameIsGivenBack) {
    LinuxSystemCleanup cleanup = platform();
    const auto first = cleanup.prepareDestination(dir.file("home"), kName, kWhen);
    const auto second = cleanup.prepareDestination(dir.file("home"), kName, kWhen);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, kName);
    EXPECT_EQ(second->name, kName + " 2");
    QDir().mkpath(first->folder());
    cleanup.releaseDestination(*first);
    cleanup.releaseDestination(*second);
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/" + kName + ".trashinfo"));
    EXPECT_FALSE(QFileInfo::exists(trash + "/info/" + kName + " 2.trashinfo"));

    // The real folder has to go first, since QFile::link does not replace what already has the
    // name.
    QFile::remove(trash + "/files");
    QDir(trash + "/files").removeRecursively();
    ASSERT_TRUE(QFile::link(dir.file("elsewhere"), trash + "/files"));
    EXPECT_FALSE(cleanup.prepareDestination(dir.file("home"), kName, kWhen)) << "a Trash folder that is a link";
}

// Tries one temporary folder at a time. Refused are a folder with mode 0755, a link to the good
// one, a private folder below a parent with mode 0777, a relative path, /tmp and an empty value.
TEST(LinuxSystemCleanupRoots, CrashReportsRotatedLogsAndOnlyAPrivateTemporaryFolder) {
    TempDir dir;
    const QString good = dir.file("good");
    const QString open = dir.file("open");
    const QString looseParent = dir.file("loose/tmp");
    for (const QString& p : {good, open, looseParent}) QDir().mkpath(p);
    ::chmod(QFile::encodeName(good).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    ::chmod(QFile::encodeName(looseParent).constData(), 0700);
    ::chmod(QFile::encodeName(dir.file("loose")).constData(), 0777);
    QFile::link(good, dir.file("link"));
    // Only root can build a chain of folders that nobody else can change.
    const bool root = ::geteuid() == 0;

    const struct {
        QString tmpdir;
        bool offered;
    } cases[] = {
        {QString(), false}, {QStringLiteral("/tmp"), false}, {QStringLiteral("/tmp/"), false},
        {good, root},       {good + "/", root},              {open, false},
        {dir.file("link"), false}, {looseParent, false},     {QStringLiteral("relative"), false},
    };
    for (const auto& c : cases) {
        LinuxSystemCleanup::Places places;
        places.temporaryFolder = c.tmpdir;
        places.uid = ::getuid();
        const SystemCleanupPlatform::Roots roots = LinuxSystemCleanup(places).roots();
        // A trailing slash is dropped: the good folder given with one is expected back without it.
        EXPECT_EQ(roots.temporary, c.offered ? QStringList({good}) : QStringList()) << qPrintable(c.tmpdir);
        EXPECT_EQ(roots.crashReports, "/var/crash");
        EXPECT_EQ(roots.systemLogs, "/var/log");
        EXPECT_FALSE(roots.caches || roots.logs || roots.applications);
    }
    LinuxSystemCleanup::Places places;
    places.temporaryFolder = good;
    // The folder and its mode are those of the good case and only the uid differs, so a run as
    // root shows that the owner is compared.
    places.uid = ::getuid() + 1;
    EXPECT_TRUE(LinuxSystemCleanup(places).roots().temporary.isEmpty()) << "another user's folder";

    const auto capacity = LinuxSystemCleanup(LinuxSystemCleanup::Places{}).homeCapacity(dir.path());
    ASSERT_TRUE(capacity);
    EXPECT_EQ(capacity->available, capacity->importantUsage) << "nothing is purgeable";
}
