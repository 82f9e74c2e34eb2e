#include "platform/AdminBatch.h"
#include "platform/RootSafePath.h"
#include "platform/Sha256.h"
#include "platform/linux/LinuxCommandTable.h"
#include "platform/macos/MacCommandTable.h"
#include "support/FakeCommandRunner.h"
#include "support/ShellAdmin.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

QByteArray digestOf(const QByteArray& data) {
    Sha256 digest;
    digest.add(data);
    return digest.finishHex().toLatin1();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The Linux steps run for real, without privileges, against a scratch "root": its own
// hosts file, staging folder and an nft stand-in that keeps the script it was given.
struct ScratchRoot : ::testing::Test {
    test::TempDir dir;
    QString hosts = dir.file(QStringLiteral("etc-hosts"));
    QString staging = dir.file(QStringLiteral("run"));
    QString loaded = dir.file(QStringLiteral("loaded.nft"));
    QString user = dir.file(QStringLiteral("user"));

    ScratchRoot() {
        QDir().mkpath(staging);
        QDir().mkpath(user);
        const QString nft = dir.file(QStringLiteral("nft"));
        write(nft, QStringLiteral("#!/bin/sh\n[ \"$1\" = -f ] && cat \"$2\" > '%1'\n").arg(loaded).toUtf8());
        QFile::setPermissions(nft, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        tools.hostsFile = hosts;
        tools.nft = nft;
        tools.stagingParent = staging;
        tools.trustedFolder = QFileInfo(dir.path()).canonicalFilePath();
        write(hosts, "127.0.0.1 localhost\n");
    }
    LinuxBlockTools tools;

    // Writes the app's two files and returns the apply that names them.
    BlockApply apply(const QByteArray& filter, const QByteArray& newHosts) {
        BlockApply a;
        a.addresses = {QStringLiteral("192.0.2.1")};
        a.filterPath = user + QStringLiteral("/tavimo filter");
        a.hostsPath = user + QStringLiteral("/it's hosts");
        write(*a.filterPath, filter);
        write(*a.hostsPath, newHosts);
        a.filterDigest = digestOf(filter);
        a.hostsDigest = digestOf(newHosts);
        a.hostsReadDigest = digestOf(readAll(hosts));
        return a;
    }
    AdminBatchResult run(const std::vector<BlockStep>& steps) {
        test::FakeCommandRunner runner;
        runner.adminHandler = test::runAdminInShell;
        QStringList lines;
        for (const BlockStep& step : steps) lines << step.line;
        return runAdminBatch(runner, lines);
    }
};

} // namespace

TEST(BlockFilter, TheNftScriptReplacesTheTableWholeOrLeavesNone) {
    const LinuxCommandTable table([] { return std::nullopt; }, LinuxBlockTools());
    EXPECT_EQ(table.blockFilterScript({}), QByteArray("table inet tavimo\ndelete table inet tavimo\n"));
    EXPECT_EQ(table.blockFilterScript({"192.0.2.1", "2001:db8::1", "198.51.100.7"}),
              QByteArray("table inet tavimo\n"
                         "delete table inet tavimo\n"
                         "table inet tavimo {\n"
                         "\tset blocked4 {\n\t\ttype ipv4_addr\n\t\telements = { 192.0.2.1, 198.51.100.7 }\n\t}\n"
                         "\tset blocked6 {\n\t\ttype ipv6_addr\n\t\telements = { 2001:db8::1 }\n\t}\n"
                         "\tchain output {\n\t\ttype filter hook output priority filter; policy accept;\n"
                         "\t\tip daddr @blocked4 drop\n\t\tip6 daddr @blocked6 drop\n\t}\n}\n"));
}

// Root loads what these make: a text that is not one whole address (a line end, a
// blank, a brace, a NUL that would end the parser's reading early) stays out of it.
TEST(BlockFilter, OnlyWholeAddressesReachTheFilterText) {
    const QStringList hostile{QStringLiteral("192.0.2.9\n}\nflush ruleset"), QStringLiteral("192.0.2.9 198.51.100.1"),
                              QString::fromUtf16(u"192.0.2.9\0}", 11), QStringLiteral("192.0.2.9/8"),
                              QStringLiteral("1.2.3"), QStringLiteral("[2001:db8::1]"), QStringLiteral("fe80::1%eth0"),
                              QString(), QStringLiteral("\u0661.2.3.4")};
    const QStringList good{QStringLiteral("192.0.2.1"), QStringLiteral("2001:DB8::1")};
    const LinuxCommandTable table([] { return std::nullopt; }, LinuxBlockTools());
    EXPECT_EQ(table.blockFilterScript(hostile + good), table.blockFilterScript(good));
    EXPECT_EQ(table.blockFilterScript(hostile), table.blockFilterScript({}));

    test::FakeCommandRunner runner;
    const macos::MacCommandTable mac(runner);
    BlockApply withHostile;
    withHostile.addresses = hostile + good;
    BlockApply clean;
    clean.addresses = good;
    EXPECT_EQ(mac.blockSteps(withHostile), mac.blockSteps(clean));
    withHostile.addresses = hostile;
    clean.addresses = {};
    EXPECT_EQ(mac.blockSteps(withHostile), mac.blockSteps(clean));
}

TEST(BlockFilter, MacStepsKeepTheAnchorLinesAndTheHostsCopy) {
    test::FakeCommandRunner runner;
    const macos::MacCommandTable mac(runner);
    EXPECT_FALSE(mac.blockFilterScript({"192.0.2.1"}));
    BlockApply apply;
    apply.addresses = {"192.0.2.1", "2001:db8::1"};
    EXPECT_EQ(mac.blockSteps(apply),
              (std::vector<BlockStep>{{"echo 'block drop out quick to { 192.0.2.1, 2001:db8::1 }' | /sbin/pfctl -a "
                                       "com.apple/250.Tavimo -f - 2>/dev/null; /sbin/pfctl -E 2>/dev/null; true",
                                       true}}));
    apply.addresses.clear();
    apply.hostsPath = QStringLiteral("/private/tmp/tavimo-hosts");
    apply.hostsReadDigest = QByteArray(64, 'a');
    // Nothing changes unless every folder on the way to the hosts file is root's alone
    // and the file still holds what the app read.
    const QString same = "[ \"$(/usr/bin/shasum -a 256 2>/dev/null < /etc/hosts)\" = '" + QString(64, u'a') + "  -' ]";
    EXPECT_EQ(mac.blockSteps(apply),
              (std::vector<BlockStep>{
                  {"tavimo_hosts_safe=; " +
                       rootSafePath("/etc/hosts", "tavimo_hosts_real", {"/usr/bin/readlink", "/usr/bin/find", "/usr/bin/id"}) +
                       " && tavimo_hosts_safe=1",
                   true, false, true},
                  {"tavimo_hosts_same=; [ -n \"$tavimo_hosts_safe\" ] && " + same + " && tavimo_hosts_same=1", true, true},
                  {"[ -n \"$tavimo_hosts_same\" ] && { /sbin/pfctl -a com.apple/250.Tavimo -F rules 2>/dev/null; true; }", true},
                  {"[ -n \"$tavimo_hosts_same\" ] && { " + same + " && /bin/cp '/private/tmp/tavimo-hosts' /etc/hosts; }", true},
                  {"/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder 2>/dev/null; true", false},
              }));
    // A quote in the path (a user folder may hold one) stays part of the name; a digest
    // that is not one matches no file.
    apply.hostsPath = QStringLiteral("/Users/o'neil/tavimo-hosts");
    apply.hostsReadDigest = "' /etc/passwd";
    const std::vector<BlockStep> quoted = mac.blockSteps(apply);
    EXPECT_TRUE(quoted[3].line.endsWith("/bin/cp '/Users/o'\\''neil/tavimo-hosts' /etc/hosts; }"));
    EXPECT_TRUE(quoted[1].line.contains("/etc/hosts)\" = '-  -' ]"));
}

TEST(BlockFilter, LinuxStepsFollowWhatThereIsToDo) {
    LinuxBlockTools tools;
    tools.hostsFile = QStringLiteral("/etc/hosts");
    tools.stagingParent = QStringLiteral("/run");
    BlockApply apply;
    apply.filterPath = QStringLiteral("/run/user/1000/tavimo-x/tavimo-filter");
    // Without nftables and with nothing to block there is nothing to run.
    EXPECT_TRUE(LinuxCommandTable([] { return std::nullopt; }, tools).blockSteps(apply).empty());
    tools.nft = QStringLiteral("/usr/sbin/nft");
    tools.resolvedRuns = true;
    auto steps = LinuxCommandTable([] { return std::nullopt; }, tools).blockSteps(apply);
    ASSERT_EQ(steps.size(), 3u);  // stage, filter, clean up
    EXPECT_TRUE(steps[1].line.contains("'/usr/sbin/nft' -f"));
    apply.hostsPath = QStringLiteral("/run/user/1000/tavimo-x/tavimo-hosts");
    steps = LinuxCommandTable([] { return std::nullopt; }, tools).blockSteps(apply);
    ASSERT_EQ(steps.size(), 7u);  // stage, hosts path check, hosts check, hosts, filter, flush, clean up
    EXPECT_TRUE(steps[1].checksHostsPath && !steps[1].checksHosts);
    // Tools where Debian installs them, which a /usr kept apart has as well.
    EXPECT_TRUE(steps[1].line.contains(rootSafePath(tools.hostsFile, QStringLiteral("tavimo_hosts"),
                                                    {QStringLiteral("/bin/readlink"), QStringLiteral("/usr/bin/find"),
                                                     QStringLiteral("/usr/bin/id")},
                                                    tools.trustedFolder)))
        << steps[1].line.toStdString();
    EXPECT_TRUE(steps[2].checksHosts && !steps[2].checksHostsPath);
    EXPECT_TRUE(steps[4].line.contains("'/usr/sbin/nft' -f"));
    EXPECT_EQ(steps[5], (BlockStep{"/usr/bin/resolvectl flush-caches", false}));
    EXPECT_TRUE(steps[0].required && steps[1].required && steps[2].required && steps[3].required && steps[4].required &&
                !steps[6].required);
    tools.resolvedRuns = false;
    tools.nscdRuns = true;
    EXPECT_EQ(LinuxCommandTable([] { return std::nullopt; }, tools).blockSteps(apply)[5].line, "/usr/sbin/nscd -i hosts");
}

TEST_F(ScratchRoot, RootInstallsItsCheckedCopiesAndKeepsTheFirstHostsOnce) {
    const LinuxCommandTable table([] { return std::nullopt; }, tools);
    const QByteArray filter = *table.blockFilterScript({"192.0.2.1"});
    // The user's mode stays (owner and group: see the hosts-file tests of the network).
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(hosts, mode));
    const AdminBatchResult result = run(table.blockSteps(apply(filter, "127.0.0.1 localhost\n\nnew\n")));
    EXPECT_TRUE(result.allSucceeded()) << result.message.value_or(QString()).toStdString();
    EXPECT_EQ(readAll(loaded), filter);
    EXPECT_EQ(readAll(hosts), "127.0.0.1 localhost\n\nnew\n");
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(hosts).permissions() & modeBits, mode);
    EXPECT_EQ(readAll(hosts + ".tavimo-backup"), "127.0.0.1 localhost\n");
    EXPECT_TRUE(QDir(staging).isEmpty());

    // The backup keeps the hosts file from before the first change.
    run(table.blockSteps(apply(filter, "second\n")));
    EXPECT_EQ(readAll(hosts), "second\n");
    EXPECT_EQ(readAll(hosts + ".tavimo-backup"), "127.0.0.1 localhost\n");
}

TEST_F(ScratchRoot, ACopyWhoseDigestDiffersStopsBeforeAnythingChanges) {
    const LinuxCommandTable table([] { return std::nullopt; }, tools);
    BlockApply changed = apply("table inet tavimo\n", "evil\n");
    write(*changed.hostsPath, "swapped after the digest\n");
    const AdminBatchResult result = run(table.blockSteps(changed));
    ASSERT_EQ(result.succeeded.size(), 6u);
    EXPECT_FALSE(result.succeeded[0] || result.succeeded[1] || result.succeeded[2] || result.succeeded[3] ||
                 result.succeeded[4]);
    EXPECT_EQ(readAll(hosts), "127.0.0.1 localhost\n");
    EXPECT_FALSE(QFile::exists(hosts + ".tavimo-backup"));
    EXPECT_FALSE(QFile::exists(loaded));
    EXPECT_TRUE(QDir(staging).isEmpty());
}

namespace {

// Runs root's path check on `path` as the user running the tests, with the scratch
// folder (and what is above it) taken as safe: the real path it found, or none when it
// refused.
std::optional<QByteArray> checkedPath(const QByteArray& path, const QString& trusted) {
    const QString line = rootSafePath(QFile::decodeName(path), QStringLiteral("found"),
                                      {QStringLiteral("/bin/readlink"), QStringLiteral("/usr/bin/find"),
                                       QStringLiteral("/usr/bin/id")},
                                      trusted) +
                         QStringLiteral(" && printf '%s' \"$found\"");
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    // Waits for the shell to end, however long: a loop of links costs 40 hops of two
    // processes each, which a busy machine can stretch to many seconds. The test
    // runner's bound ends a walk that truly hangs.
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit) return QByteArray("<ended abnormally>");
    if (shell.exitCode() != 0) return std::nullopt;
    return shell.readAllStandardOutput();
}

void makeFolder(const QByteArray& path, mode_t mode) {
    ASSERT_EQ(::mkdir(path.constData(), 0700), 0) << path.constData();
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

void makeLink(const QByteArray& text, const QByteArray& at) { ASSERT_EQ(::symlink(text.constData(), at.constData()), 0); }

} // namespace

// Root follows the hosts path one name at a time and acts only where every folder it
// passes, those holding links included, is one that no one but root can change. The
// scratch folder stands in for "/".
TEST(RootSafePath, EveryFolderPassedIsRootsAloneOrNothingIsFound) {
    test::TempDir scratch;
    const QString trusted = QFileInfo(scratch.path()).canonicalFilePath();
    const QByteArray d = QFile::encodeName(trusted);
    const bool root = ::geteuid() == 0;
    for (const auto& [folder, mode] : std::vector<std::pair<const char*, mode_t>>{
             {"etc", 0755}, {"etc/hop", 0755}, {"safe", 0755}, {"group", 0775}, {"others", 0757}, {"sticky", 01777},
             {"user", 0755}}) {
        makeFolder(d + "/" + folder, mode);
    }
    for (const char* file : {"safe/hosts", "group/hosts", "others/hosts", "sticky/hosts", "user/hosts",
                             "safe/it's a\nname\n"}) {
        write(QFile::decodeName(d + "/" + file), "127.0.0.1 localhost\n");
    }
    // Another user's folder can only be made by root.
    if (root) {
        ASSERT_EQ(::chown((d + "/user").constData(), 61500, 61500), 0);
    }
    const QByteArray real = d + "/safe/hosts";
    struct Case {
        const char* what;
        QByteArray link;  // made at etc/<what's in `path`>, when not empty
        QByteArray path;
        std::optional<QByteArray> found;
    };
    const std::vector<Case> cases{
        {"a plain file", {}, d + "/safe/hosts", real},
        {"dots and doubled slashes", {}, d + "/etc/..//safe/./hosts", real},
        {"an absolute link", real, d + "/etc/abs", real},
        {"a relative link", "../safe/hosts", d + "/etc/rel", real},
        {"a chain, each link relative to its folder", "hop/one", d + "/etc/chain", real},
        {"a name with a quote, a blank and line ends", "../safe/it's a\nname\n", d + "/etc/odd", d + "/safe/it's a\nname\n"},
        {"a link into a folder its group may write", "../group/hosts", d + "/etc/g", std::nullopt},
        {"a link into a folder others may write", "../others/hosts", d + "/etc/o", std::nullopt},
        {"a link into a sticky folder everyone may write", "../sticky/hosts", d + "/etc/s", std::nullopt},
        {"a link in such a folder, to a safe file", "../group/back", d + "/etc/gb", std::nullopt},
        {"a path through such a folder and back out", "../group/../safe/hosts", d + "/etc/gu", std::nullopt},
        {"a safe link to such a folder", {}, d + "/safe/to-group/hosts", std::nullopt},
        {"a file in such a folder", {}, d + "/group/hosts", std::nullopt},
        {"a link to itself", "self", d + "/etc/self", std::nullopt},
        {"a link to nothing", "../safe/none", d + "/etc/none", std::nullopt},
        {"a folder", {}, d + "/safe", std::nullopt},
        {"a file named as a folder", {}, d + "/safe/hosts/", std::nullopt},
        {"a link into another user's folder", "../user/hosts", d + "/etc/u", root ? std::nullopt : std::optional(d + "/user/hosts")},
    };
    makeLink("../../safe/./hosts", d + "/etc/hop/one");
    makeLink("../safe/hosts", d + "/group/back");
    makeLink(d + "/group", d + "/safe/to-group");
    for (const Case& c : cases)
        if (!c.link.isEmpty()) makeLink(c.link, c.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkedPath(c.path, trusted), c.found);
    }
    // Trust reaches up from the folder named, never sideways: with "etc" trusted, the
    // folder of the file its link names is still checked.
    ASSERT_EQ(::chmod((d + "/safe").constData(), 0775), 0);
    EXPECT_EQ(checkedPath(d + "/etc/abs", trusted + "/etc"), std::nullopt);
    ASSERT_EQ(::chmod((d + "/safe").constData(), 0755), 0);
    EXPECT_EQ(checkedPath(d + "/etc/abs", trusted + "/etc"), real);
}
