#include "RuleBookTestAccess.h"
#include "network/NetworkMonitor.h"
#include "platform/linux/LinuxCommandTable.h"
#include "network/TrafficHistory.h"
#include "platform/LogText.h"
#include "MonitorFakes.h"
#include "support/ChildTestRun.h"
#include "support/FakeCommandRunner.h"
#include "support/HeldQueues.h"
#include "support/ImmediateQueues.h"

#include "support/MountNamespace.h"
#include "support/QtPrinters.h"
#include "support/RecordingBlockTable.h"
#include "support/ShellAdmin.h"
#include "support/TempDir.h"
#include "support/WarningCatcher.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tavimo;

namespace {

const QString begin = QStringLiteral("# Tavimo rules \u2013 begin");
const QString end = QStringLiteral("# Tavimo rules \u2013 end");
// What the user reads when root's hosts step refuses a file behind a folder others
// can change: why, and what to do about it.
const QString kFolderOthersCanChange = QStringLiteral(
    "The hosts file is reached through a folder other users can change, so nothing was changed: make /etc/hosts a "
    "plain file again, or keep the file it links to in a folder only root can change.");

struct BlockTest : test::RuleBookFixture, test::MonitorFakes {
    test::FakeCommandRunner runner;
    test::RecordingBlockTable table;
    QString hostsFile = dir.file(QStringLiteral("hosts"));
    std::map<QString, QString> reverseNames;
    TrafficHistory history{clock, dir.file(QStringLiteral("traffic.json")), test::immediateQueues()};
    std::unique_ptr<RuleBook> hits = makeBook();
    std::unique_ptr<NetworkMonitor> monitor = make(test::immediateQueues());

    std::unique_ptr<NetworkMonitor> make(dispatch::Queues queues, CommandRunner* commandRunner = nullptr,
                                         const CommandTable* commands = nullptr) {
        NetworkMonitor::Lookups lookups;
        lookups.queues = std::move(queues);
        lookups.nameQueue = [](std::function<void()> work) { work(); };
        lookups.reverseLookup = [this](const QString& ip) -> std::optional<QString> {
            const auto found = reverseNames.find(ip);
            return found == reverseNames.end() ? std::nullopt : std::optional<QString>(found->second);
        };
        NetworkMonitor::Services services = MonitorFakes::services(history, *hits);
        services.runner = commandRunner ? commandRunner : &runner;
        services.commands = commands ? commands : &table;
        services.hostsFile = hostsFile;
        services.privateFolder = dir.path();
        return std::make_unique<NetworkMonitor>(defaults, clock, std::move(lookups), services);
    }
    void writeHosts(const QByteArray& text) {
        QFile file(hostsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::optional<QString> applyBlocks(const QStringList& addresses, const QStringList& domains,
                                       const QStringList& lists) {
        std::optional<std::optional<QString>> outcome;
        monitor->applyBlocks(addresses, domains, lists, [&](std::optional<QString> r) { outcome = r; });
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(QStringLiteral("<not finished>"));
    }
};

} // namespace

// --- the hosts section ---

namespace {

// The app's section as it writes it, for the names given.
QByteArray appSection(const QStringList& names) {
    QString text = begin + "\n";
    for (const QString& name : names) text += "0.0.0.0 " + name + "\n::0 " + name + "\n";
    return (text + end + "\n").toUtf8();
}

} // namespace

TEST(HostsText, TheSectionGoesAtTheEndAfterOneEmptyLine) {
    const QByteArray section = "\n" + appSection({"ads.example"});
    const QByteArray b = begin.toUtf8();
    const QByteArray e = end.toUtf8();
    struct Case {
        const char* what;
        QByteArray old;
        QStringList domains;
        QByteArray expected;
    };
    const Case cases[] = {
        {"empty file, one domain", "", {"ads.example"}, "\n" + section},
        {"trailing empty lines collapse", "127.0.0.1 localhost\n\n\n\n", {"ads.example"}, "127.0.0.1 localhost\n" + section},
        {"lines after an old section move before the new one", "a\n\n" + appSection({"old.example"}) + "b\n",
         {"ads.example"}, "a\n\nb\n" + section},
        {"nothing to block: the section goes, one final line end", "a\n\n" + appSection({"old.example"}) + "\n", {},
         "a\n"},
        {"a marker ended by CR is an ordinary line", "a\n" + b + "\r\nb\n", {}, "a\n" + b + "\r\nb\n"},
        // A file edited by hand: a marker without its pair is the user's line, and so is
        // everything after it.
        {"a begin marker without its end keeps the lines after it", "a\n" + b + "\nb\nc\n", {"ads.example"},
         "a\n" + b + "\nb\nc\n" + section},
        {"an end marker without its begin stays", "a\n" + e + "\nb\n", {"ads.example"}, "a\n" + e + "\nb\n" + section},
        {"a lone begin before a whole section: only the section goes",
         "a\n" + b + "\nb\n\n" + appSection({"old.example"}) + "c\n", {"ads.example"}, "a\n" + b + "\nb\n\nc\n" + section},
        {"a lone begin and nothing to block", "a\n" + b + "\nb\n", {}, "a\n" + b + "\nb\n"},
        // Only the shape the app writes is its section: anything else between markers
        // is the user's.
        {"markers around lines of the user's", "a\n\n" + b + "\n0.0.0.0 mine.example\n10.0.0.1 nas\n" + e + "\n",
         {"ads.example"}, "a\n\n" + b + "\n0.0.0.0 mine.example\n10.0.0.1 nas\n" + e + "\n" + section},
        // The shape alone tells the app's section: the empty line before it may be gone.
        {"a section right after a line of the user's", "a\n" + appSection({"old.example"}), {"ads.example"},
         "a\n" + section},
        {"a section on the first line", appSection({"old.example"}) + "a\n", {"ads.example"}, "a\n" + section},
        {"a section on the first line, nothing to block", appSection({"old.example"}) + "a\n", {}, "a\n"},
        // Taking a section out would make the user's lines around it one: it stays, and
        // so do they, over every apply.
        {"lines of the app's form around a section", b + "\n0.0.0.0 x.example\n" + appSection({"old.example"}) +
             "::0 x.example\n" + e + "\n", {"ads.example"},
         b + "\n0.0.0.0 x.example\n" + appSection({"old.example"}) + "::0 x.example\n" + e + "\n" + section},
        {"of two sections, only the one whose going would join the lines around it stays",
         b + "\n0.0.0.0 x.example\n" + appSection({"y.example"}) + "::0 x.example\n0.0.0.0 z.example\n" +
             appSection({"w.example"}) + "::0 z.example\n" + e + "\n",
         {"ads.example"},
         b + "\n0.0.0.0 x.example\n::0 x.example\n0.0.0.0 z.example\n" + appSection({"w.example"}) + "::0 z.example\n" +
             e + "\n" + section},
        {"markers with nothing between", "a\n\n" + b + "\n" + e + "\n", {}, "a\n\n" + b + "\n" + e + "\n"},
        {"two sections of the app's in a row", "a\n\n" + appSection({"x.example"}) + appSection({"y.example"}) + "b\n",
         {"ads.example"}, "a\n\nb\n" + section},
        {"no line end after the last line", "127.0.0.1 localhost", {"ads.example"}, "127.0.0.1 localhost\n" + section},
    };
    for (const Case& c : cases) {
        const QByteArray once = NetworkMonitor::hostsText(c.old, c.domains, {});
        EXPECT_EQ(once, c.expected) << c.what;
        EXPECT_EQ(NetworkMonitor::hostsText(once, c.domains, {}), once) << c.what << ": a second apply";
    }
    EXPECT_EQ(NetworkMonitor::hostsText("", {"a.example"}, {"b.example"}), "\n\n" + appSection({"a.example", "b.example"}));
    // A name outside ASCII is written as UTF-8, and the names after it are not shifted.
    EXPECT_EQ(NetworkMonitor::hostsText("", {QStringLiteral("b\u00fccher.example"), "c.example"}, {}),
              "\n\n" + appSection({QStringLiteral("b\u00fccher.example"), "c.example"}));
}

// Names reach this text from stores any program of the user's can write (the rules,
// the list files): each is checked here, where the text that root installs is made.
TEST(HostsText, OnlyHostNamesGoIntoTheSection) {
    const QString longest = QString(249, u'a') + QStringLiteral(".com");
    ASSERT_EQ(longest.size(), 253);
    const QStringList hostile{
        QStringLiteral("x\n1.2.3.4 bank.example"), QStringLiteral("x\r\n1.2.3.4 bank.example"),
        QStringLiteral("ads.example 203.0.113.9"), QStringLiteral("tab\tads.example"), QStringLiteral("a#b.example"),
        QStringLiteral("#comment.example"), longest + u'x', QString(), QStringLiteral(".lead.example"),
        QStringLiteral("-lead.example"), QStringLiteral("line\u2028sep.example"), QStringLiteral("nb\u00a0sp.example"),
        QStringLiteral("zero\u200bwidth.example"), QStringLiteral("nul\u0000.example"), QStringLiteral("bell\u0007.example"),
        QString(QChar(0xd800)) + QStringLiteral(".example"), QStringLiteral("caf\u00e9\u0301.example"),
    };
    const QStringList good{QStringLiteral("ads.example"), QStringLiteral("list_ad.example"),
                           QStringLiteral("b\u00fccher.example"), QStringLiteral("\u4f8b\u3048.jp"), longest,
                           QStringLiteral("Upper.Example")};
    const QByteArray old = "127.0.0.1 localhost\n";
    EXPECT_EQ(NetworkMonitor::hostsText(old, hostile + good, hostile), NetworkMonitor::hostsText(old, good, {}));
    EXPECT_EQ(NetworkMonitor::hostsText(old, hostile, {}), old) << "nothing left to block: no section";
    EXPECT_EQ(NetworkMonitor::hostsText(old, {}, {QStringLiteral("x\n1.2.3.4 bank.example")}), old);
}

// --- the system step ---

TEST_F(BlockTest, UnusableAddressesAndDomainsAreDroppedListDomainsTakenAsTheyCome) {
    writeHosts("127.0.0.1 localhost\n");
    const QString long46 = QStringLiteral("2001:0db8:0000:0000:0000:0000:0000:0001:abcd:1");
    ASSERT_EQ(long46.size(), 46);
    EXPECT_EQ(applyBlocks({"192.0.2.1", "", long46, "10.0.0.0/8", "g::1", "::1", "2001:db8::7"},
                          {"ads.example", "bad_name.example", "has space.example", "www.x"}, {"list_ad.example"}),
              std::nullopt);
    EXPECT_EQ(monitor->blocked(), (QStringList{"192.0.2.1", "::1", "2001:db8::7"}));
    EXPECT_EQ(defaults.stringList(QStringLiteral("netBlockedServers")), monitor->blocked());
    ASSERT_TRUE(table.hostsWritten);
    EXPECT_EQ(QString::fromUtf8(*table.hostsWritten), "127.0.0.1 localhost\n\n" + begin +
                                       "\n0.0.0.0 ads.example\n::0 ads.example\n0.0.0.0 www.x\n::0 www.x\n"
                                       "0.0.0.0 list_ad.example\n::0 list_ad.example\n" + end + "\n");
    ASSERT_EQ(runner.adminCalls.size(), 1u);  // one prompt
}

TEST_F(BlockTest, WithNothingForTheHostsFileOnlyTheFilterRuns) {
    writeHosts("127.0.0.1 localhost\n");
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {}, {}), std::nullopt);
    ASSERT_EQ(table.applies.size(), 1u);
    EXPECT_FALSE(table.applies[0].hostsPath);
    EXPECT_TRUE(table.applies[0].filterPath);
    const QString line = runner.adminCalls.at(0).join(QStringLiteral("; "));
    EXPECT_TRUE(line.contains("nft")) << line.toStdString();
    EXPECT_FALSE(line.contains("resolvectl"));
}

TEST_F(BlockTest, OutcomesOfThePrompt) {
    writeHosts("127.0.0.1 localhost\n");
    runner.adminResults = {AdminOutcome::cancelled()};
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}),
              QStringLiteral("Not changed \u2013 the password prompt was cancelled."));
    runner.adminResults = {AdminOutcome::failed(QStringLiteral("Cancelled."))};
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), QStringLiteral("Couldn't change the rules: Cancelled."))
        << "a run that failed with that text is a failure, not a dismissed prompt";
    runner.adminResults = {AdminOutcome::noPrompt()};
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}),
              QStringLiteral("Couldn't change the rules: No administrator prompt is available on this system."));
    EXPECT_TRUE(monitor->blocked().isEmpty());
    EXPECT_FALSE(monitor->blocksLoaded());

    // Steps: stage 0, hosts path check 1, hosts check 2, hosts 3, filter 4, flush 5,
    // clean-up 6. A stage that failed fails every step after it, the hosts checks too:
    // its reason is told.
    for (const char* failed : {"3", "4", "0 1 2 3 4"}) {
        runner.adminResults = {AdminOutcome::failed(QStringLiteral("Error: syntax\ntavimo-failed-steps: %1").arg(failed))};
        EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), QStringLiteral("Couldn't change the rules: Error: syntax"));
        EXPECT_FALSE(monitor->blocksLoaded());
    }
    for (const char* failed : {"1 2 3 4", "1 2 3 4 5"}) {
        runner.adminResults = {AdminOutcome::failed(QStringLiteral("tavimo-failed-steps: %1").arg(failed))};
        EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), kFolderOthersCanChange);
        EXPECT_FALSE(monitor->blocksLoaded());
    }
    runner.adminResults = {AdminOutcome::failed(QStringLiteral("no resolver\ntavimo-failed-steps: 5"))};
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), std::nullopt);
    EXPECT_TRUE(monitor->blocksLoaded());
}

// A line the app stopped waiting for while it ran as root may have done all, part or
// none of its work, or still be doing it: what is in force is read again (the filter and
// the hosts file as they are), and shown as it is.
TEST_F(BlockTest, ALineThatMayHaveRunShowsWhatIsInForce) {
    const QString listed = QStringLiteral(
        "table inet tavimo {\n\tset blocked4 {\n\t\ttype ipv4_addr\n\t\telements = { 192.0.2.1, 192.0.2.7 }\n\t}\n"
        "\tset blocked6 {\n\t\ttype ipv6_addr\n\t\telements = { 2001:db8::1 }\n\t}\n}\n");
    const QString stillRunning = QStringLiteral("Couldn't change the rules: The admin step is still running.");
    struct Case {
        const char* what;
        bool hostsWritten;
        ProcessResult filterListing;
        std::optional<QString> outcome;
        QStringList blocked;
        bool loaded;
    };
    const Case cases[] = {
        {"all of it ran: a done apply", true, {0, listed}, std::nullopt, {"192.0.2.1", "2001:db8::1", "192.0.2.7"}, true},
        {"the hosts file only; the filter has no table of the app's", true,
         {1, "Error: No such file or directory\nlist table inet tavimo\n"}, stillRunning, {}, true},
        {"the filter only", false, {0, listed}, stillRunning, {"192.0.2.1", "192.0.2.7", "2001:db8::1"}, true},
        {"nothing to be read of the filter", true, {1, "Operation not permitted"}, stillRunning, {"198.51.100.9"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeHosts("127.0.0.1 localhost\n");
        defaults.setStringList(QStringLiteral("netBlockedServers"), {"198.51.100.9"});
        monitor = make(test::immediateQueues());
        runner.adminHandler = [&](const QStringList&) {
            if (c.hostsWritten) writeHosts(*table.hostsWritten);
            return AdminOutcome::unfinished(QStringLiteral("The admin step is still running."));
        };
        runner.handler = [&](const QString& program, const QStringList& arguments) {
            EXPECT_EQ(program, QStringLiteral("/usr/sbin/nft"));
            EXPECT_EQ(arguments, QStringList({"list", "table", "inet", "tavimo"}));
            return c.filterListing;
        };
        EXPECT_EQ(applyBlocks({"192.0.2.1", "2001:db8::1", "192.0.2.7"}, {"ads.example"}, {}), c.outcome);
        EXPECT_EQ(monitor->blocked(), c.blocked);
        EXPECT_EQ(monitor->blocksLoaded(), c.loaded);
        EXPECT_EQ(defaults.stringList(QStringLiteral("netBlockedServers")), c.blocked);
    }
}

TEST_F(BlockTest, AnUnreadableHostsFileRunsNothingWhenTheSectionIsDue) {
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), QStringLiteral("Couldn't prepare the hosts file."));
    EXPECT_TRUE(runner.adminCalls.empty());
    // Nothing for the hosts file: the filter alone goes ahead.
    EXPECT_EQ(applyBlocks({"192.0.2.1"}, {}, {}), std::nullopt);
}

TEST_F(BlockTest, BlocksLoadedAfterEverySuccessfulApplyOfTheRunEvenWithoutAddresses) {
    writeHosts("127.0.0.1 localhost\n");
    EXPECT_FALSE(monitor->blocksLoaded());
    EXPECT_EQ(applyBlocks({}, {"ads.example"}, {}), std::nullopt);
    EXPECT_TRUE(monitor->blocksLoaded());
    EXPECT_TRUE(monitor->blocked().isEmpty());
    EXPECT_FALSE(make(test::immediateQueues())->blocksLoaded());  // a new launch
}

// --- the user's hosts file over many applies ---

namespace {

// The Linux steps carried out for real, without a prompt, on a hosts file of the test's
// own: what the file holds after each apply is what root would have installed.
struct HostsFileTest : BlockTest {
    QString staging = dir.file(QStringLiteral("run"));
    // Keeps the filter the steps loaded, in place of nftables.
    QString nft = dir.file(QStringLiteral("nft"));
    QString loaded = dir.file(QStringLiteral("loaded.nft"));
    LinuxCommandTable installer{[] { return std::nullopt; }, installTools()};
    test::FakeCommandRunner shell;

    HostsFileTest() {
        QDir().mkpath(staging);
        QFile script(nft);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = -f ] && cat \"$2\" > '%1'\n").arg(loaded).toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        shell.adminHandler = test::runAdminInShell;
        monitor = make(test::immediateQueues(), &shell, &installer);
    }
    LinuxBlockTools installTools() const {
        LinuxBlockTools tools;
        tools.hostsFile = hostsFile;
        tools.stagingParent = staging;
        tools.nft = nft;
        tools.trustedFolder = QFileInfo(dir.path()).canonicalFilePath();
        return tools;
    }
    QByteArray hosts() const {
        QFile file(hostsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

struct FileFacts {
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool operator==(const FileFacts&) const = default;
};

FileFacts factsOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0, 0};
    return {mode_t(st.st_mode & 07777), st.st_uid, st.st_gid};
}

} // namespace

// Hand-edited hosts files: whatever the user wrote around, between or instead of the
// app's markers, and in whatever bytes, comes out byte for byte after every apply, with
// the file's mode and owner, and an undo (an apply with nothing to block) gives the
// user's file back.
TEST_F(HostsFileTest, TheUsersLinesBytesModeAndOwnerSurviveThreeAppliesAndAnUndo) {
    const QByteArray b = begin.toUtf8();
    const QByteArray e = end.toUtf8();
    const QByteArray old = appSection({"old.example"});
    const QByteArray appForm = b + "\n0.0.0.0 mine.example\n::0 mine.example\n" + e + "\n";
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray user;  // the file without the app's section
    };
    const Case cases[] = {
        {"a stray begin, the app's section, a stray end",
         "127.0.0.1 localhost\n" + b + "\n192.168.1.20 printer\n\n" + old + "192.168.1.1 router\n" + e + "\n",
         "127.0.0.1 localhost\n" + b + "\n192.168.1.20 printer\n\n192.168.1.1 router\n" + e + "\n"},
        {"begin, begin, end, end", b + "\n" + b + "\n" + e + "\n" + e + "\n", b + "\n" + b + "\n" + e + "\n" + e + "\n"},
        {"begin, the app's section, end", b + "\n\n" + old + e + "\n", b + "\n\n" + e + "\n"},
        {"end, then begin", "a\n" + e + "\n10.0.0.1 nas\n" + b + "\nb\n", "a\n" + e + "\n10.0.0.1 nas\n" + b + "\nb\n"},
        {"the app's section right after a line of the user's", "127.0.0.1 localhost\n" + appForm,
         "127.0.0.1 localhost\n"},
        {"the app's section on the first line", appForm + "127.0.0.1 localhost\n", "127.0.0.1 localhost\n"},
        {"the app's form between the user's lines", "a\n\n" + b + "\n0.0.0.0 mine.example\n::0 mine.example\n10.0.0.1 nas\n" + e + "\n",
         "a\n\n" + b + "\n0.0.0.0 mine.example\n::0 mine.example\n10.0.0.1 nas\n" + e + "\n"},
        {"bytes that are not UTF-8", "192.168.1.5 caf\xe9\n\xff\xfe\xc3 x\n\n" + old, "192.168.1.5 caf\xe9\n\xff\xfe\xc3 x\n"},
        {"a byte-order mark", "\xef\xbb\xbf# hosts\n127.0.0.1 localhost\n", "\xef\xbb\xbf# hosts\n127.0.0.1 localhost\n"},
        {"a byte-order mark before a marker", "\xef\xbb\xbf" + appForm, "\xef\xbb\xbf" + appForm},
        {"CRLF line ends", "127.0.0.1 localhost\r\n" + b + "\r\n10.0.0.1 nas\r\n\r\n\n" + old,
         "127.0.0.1 localhost\r\n" + b + "\r\n10.0.0.1 nas\r\n\r\n"},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(hostsFile + QStringLiteral(".tavimo-backup"));
        writeHosts(c.file);
        ASSERT_EQ(::chmod(QFile::encodeName(hostsFile).constData(), 0755), 0);
        // As root the file gets an owner of its own, which a new file would not have.
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(hostsFile).constData(), 4321, 4322), 0);
        }
        const FileFacts facts = factsOf(hostsFile);
        ASSERT_EQ(facts.mode, mode_t(0755));

        const QStringList applies[][2] = {{{"ads.example"}, {}},
                                          {{"ads.example", "b.example"}, {"list.example"}},
                                          {{}, {"c.example"}}};
        for (const auto& names : applies) {
            ASSERT_EQ(applyBlocks({}, names[0], names[1]), std::nullopt);
            EXPECT_EQ(hosts(), c.user + "\n" + appSection(names[0] + names[1]));
            EXPECT_EQ(factsOf(hostsFile), facts);
        }
        ASSERT_EQ(applyBlocks({}, {}, {}), std::nullopt);
        EXPECT_EQ(hosts(), c.user) << "the undo";
        EXPECT_EQ(factsOf(hostsFile), facts);
        QFile backup(hostsFile + QStringLiteral(".tavimo-backup"));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), c.file) << "the file before the first change, kept once";
    }
}

// A file with no section of the app's is not rewritten when there is nothing to block,
// whatever markers the user left in it.
TEST_F(HostsFileTest, StrayMarkersAloneLeaveTheFileAlone) {
    const QByteArray file = "a\n\n" + begin.toUtf8() + "\n" + end.toUtf8() + "\n\n\n";
    writeHosts(file);
    EXPECT_EQ(applyBlocks({}, {}, {}), std::nullopt);
    EXPECT_EQ(hosts(), file);
    for (const QStringList& call : shell.adminCalls) EXPECT_FALSE(call.join(u' ').contains(QStringLiteral(".tavimo-new")));
}

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void makeLink(const QString& target, const QString& link) {
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

QByteArray linkText(const QString& link) {
    char text[4096];
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return size < 0 ? QByteArray("<no link>") : QByteArray(text, size);
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Gives `path` a mode and, as root, an owner of its own, which a new file would not have.
void makeOwn(const QString& path) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
    }
}

// The steps run as the shell of the admin runner, in a mount namespace of their own
// where `file` is a mount point, as a bind-mounted hosts file is in a container: a
// rename cannot replace it there. The mount goes with the namespace.
AdminOutcome runWithFileMounted(const QString& file, const QStringList& pieces) {
    LinuxCommandRunner shell;
    const QString script = QStringLiteral("/bin/mount --bind \"$0\" \"$0\" || exit 99; ") + pieces.join(QStringLiteral("; "));
    return LinuxCommandRunner::adminResult(
        shell.runProcess(QStringLiteral("/usr/bin/unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                                              QStringLiteral("private"), QStringLiteral("/bin/sh"),
                                                              QStringLiteral("-c"), script, file}),
        false);
}

} // namespace

// Where the hosts file is a link to the file the system manages, the link stays and the
// file it names, through any chain of links, gets the section and loses it at the undo,
// keeping its mode and owner; nothing of the app's is left beside it.
TEST_F(HostsFileTest, ALinkAtTheHostsFileStaysAndTheFileItNamesIsWritten) {
    const QString managed = dir.file(QStringLiteral("managed"));
    const QString real = managed + QStringLiteral("/hosts");
    ASSERT_TRUE(QDir().mkpath(managed) && QDir().mkpath(dir.file(QStringLiteral("chain"))));
    struct Layout {
        const char* what;
        std::vector<std::pair<QString, QString>> links;  // where, and the target as written
    };
    const Layout layouts[] = {
        {"an absolute link", {{hostsFile, real}}},
        {"a relative link", {{hostsFile, QStringLiteral("managed/hosts")}}},
        {"a chain of links, each relative to its own folder",
         {{hostsFile, QStringLiteral("chain/one")}, {dir.file(QStringLiteral("chain/one")), QStringLiteral("../managed/hosts")}}},
    };
    const QByteArray user = "127.0.0.1 localhost\n# mine\n";
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        QFile::remove(hostsFile + QStringLiteral(".tavimo-backup"));
        test::TempDir::writeTo(real, user);
        makeOwn(real);
        const FileFacts facts = factsOf(real);
        for (const auto& [link, target] : layout.links) makeLink(target, link);

        ASSERT_EQ(applyBlocks({}, {"ads.example"}, {}), std::nullopt);
        for (const auto& [link, target] : layout.links) EXPECT_EQ(linkText(link), QFile::encodeName(target));
        EXPECT_EQ(contents(real), user + "\n" + appSection({"ads.example"}));
        EXPECT_EQ(factsOf(real), facts);
        EXPECT_EQ(QDir(managed).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"hosts"});

        ASSERT_EQ(applyBlocks({}, {}, {}), std::nullopt);
        for (const auto& [link, target] : layout.links) EXPECT_EQ(linkText(link), QFile::encodeName(target));
        EXPECT_EQ(contents(real), user) << "the undo";
        EXPECT_EQ(factsOf(real), facts);
        EXPECT_EQ(contents(hostsFile + QStringLiteral(".tavimo-backup")), user);
    }
}

// The password prompt can stay up for minutes. What the user or another program writes
// to the hosts file meanwhile stays: root finds that the file no longer holds what the
// app read, changes nothing (neither the file nor the filter), the apply says so and
// its state stays; the next apply starts from the file as it is now. So too where the
// hosts file is a link, and where it is bind-mounted and written in place.
TEST_F(HostsFileTest, AnEditMadeWhileThePromptIsUpStaysAndNothingChanges) {
    enum class Layout { file, link, mounted };
    const struct {
        const char* what;
        Layout layout;
    } layouts[] = {{"a file", Layout::file}, {"a link", Layout::link}, {"a bind-mounted file", Layout::mounted}};
    const struct {
        const char* what;
        QByteArray (*change)(QByteArray);
        QByteArray userAfter;  // the user's lines the next apply keeps
    } edits[] = {
        {"a line appended", [](QByteArray text) { return text + "10.0.0.9 added.example\n"; },
         "127.0.0.1 localhost\n\n10.0.0.9 added.example\n"},
        {"one byte changed, the size the same", [](QByteArray text) { return text.replace("127.0.0.1", "127.0.0.2"); },
         "127.0.0.2 localhost\n"},
    };
    const QString real = dir.file(QStringLiteral("managed-hosts"));
    const std::optional<QString> noMount = test::privateMountNamespaceMissing();
    for (const auto& [what, layout] : layouts) {
        if (layout == Layout::mounted && noMount) continue;
        SCOPED_TRACE(what);
        const QString target = layout == Layout::link ? real : hostsFile;
        QFile::remove(hostsFile);
        QFile::remove(hostsFile + QStringLiteral(".tavimo-backup"));
        test::TempDir::writeTo(target, {});
        makeOwn(target);
        const FileFacts facts = factsOf(target);
        const ino_t inode = inodeOf(target);
        if (layout == Layout::link) makeLink(QStringLiteral("managed-hosts"), hostsFile);
        QByteArray (*edit)(QByteArray) = nullptr;
        shell.adminHandler = [&, layout = layout](const QStringList& pieces) {
            if (edit) test::TempDir::writeTo(target, edit(contents(target)));
            return layout == Layout::mounted ? runWithFileMounted(hostsFile, pieces) : test::runAdminInShell(pieces);
        };

        for (const auto& [editWhat, change, userAfter] : edits) {
            SCOPED_TRACE(editWhat);
            edit = nullptr;
            test::TempDir::writeTo(target, "127.0.0.1 localhost\n");
            ASSERT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), std::nullopt);
            EXPECT_EQ(contents(target), "127.0.0.1 localhost\n\n" + appSection({"ads.example"}));
            EXPECT_EQ(factsOf(target), facts);
            if (layout == Layout::mounted) {
                EXPECT_EQ(inodeOf(target), inode) << "written in place";
            }
            const QByteArray filter = contents(loaded);
            ASSERT_EQ(filter, *installer.blockFilterScript({"192.0.2.1"}));

            edit = change;
            const QByteArray edited = change(contents(target));
            EXPECT_EQ(applyBlocks({"192.0.2.2"}, {"b.example"}, {}),
                      QStringLiteral("The hosts file changed while waiting for the password. Try again."));
            EXPECT_EQ(contents(target), edited);
            EXPECT_EQ(factsOf(target), facts);
            EXPECT_EQ(contents(loaded), filter);
            EXPECT_EQ(monitor->blocked(), QStringList{"192.0.2.1"});
            EXPECT_EQ(defaults.stringList(QStringLiteral("netBlockedServers")), QStringList{"192.0.2.1"});
            EXPECT_TRUE(QDir(staging).isEmpty());
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tavimo-new*")}, QDir::Files | QDir::Hidden), QStringList());

            edit = nullptr;
            ASSERT_EQ(applyBlocks({"192.0.2.2"}, {"b.example"}, {}), std::nullopt);
            EXPECT_EQ(contents(target), userAfter + "\n" + appSection({"b.example"}));
            EXPECT_EQ(contents(loaded), *installer.blockFilterScript({"192.0.2.2"}));
        }
        EXPECT_EQ(layout == Layout::link, QFileInfo(hostsFile).isSymLink());
    }
    if (noMount) GTEST_SKIP() << "a bind-mounted hosts file not tried: " << qPrintable(*noMount);
}

// An SELinux label or an access list on the hosts file is an extended attribute: the new
// file carries the old one's, whether the hosts file is a file or a link to one.
TEST_F(HostsFileTest, TheNewFileKeepsTheOldOnesExtendedAttributes) {
    const QString real = dir.file(QStringLiteral("managed-hosts"));
    const QByteArray label = "system_u:object_r:net_conf_t:s0";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link" : "a file");
        const QString target = linked ? real : hostsFile;
        QFile::remove(hostsFile);
        test::TempDir::writeTo(target, "127.0.0.1 localhost\n");
        if (linked) makeLink(QStringLiteral("managed-hosts"), hostsFile);
        if (::setxattr(QFile::encodeName(target).constData(), "user.tavimo-label", label.constData(),
                       std::size_t(label.size()), 0) != 0) {
            GTEST_SKIP() << "The scratch folder's file system keeps no user extended attributes here ("
                         << std::strerror(errno) << "), so there is none to carry over.";
        }
        ASSERT_EQ(applyBlocks({}, {"ads.example"}, {}), std::nullopt);
        EXPECT_EQ(contents(target), "127.0.0.1 localhost\n\n" + appSection({"ads.example"}));
        char kept[256] = {};
        const ssize_t size = ::getxattr(QFile::encodeName(target).constData(), "user.tavimo-label", kept, sizeof kept);
        EXPECT_EQ(size < 0 ? QByteArray("<none>") : QByteArray(kept, size), label);
    }
}

namespace {

// In the child test program, which runs in a mount namespace of its own: a fresh
// root-owned folder mounted at /mnt, so the whole path from "/" down is one that only
// root can change, as /etc is. It goes, with everything in it, when the child ends.
class PrivateMnt {
public:
    static constexpr const char* at = "/mnt";
    PrivateMnt() {
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt")) ==
            QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/mnt").arg(::getppid()))) {
            why_ = "the test does not run in a mount namespace of its own";
            return;
        }
        struct stat st {};
        for (const char* folder : {"/", at}) {
            if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022)) {
                why_ = std::string(folder) + " is missing or not root's alone here";
                return;
            }
        }
        if (::mount("tavimo-test", at, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
            why_ = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    bool ready() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    bool mounted_ = false;
    std::string why_;
};

// A process of another user's that, as fast as it can, swaps every name that appears in
// `folder` (all but `keep`) for a link to `decoy`.
class Swapper {
public:
    Swapper(const QByteArray& folder, const QByteArray& keep, const QByteArray& decoy, uid_t uid) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        // Only system calls from here: the test process has threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        const int at = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) ::_exit(1);
        alignas(8) char entries[8192];
        for (;;) {
            ::lseek(at, 0, SEEK_SET);
            for (long got; (got = ::syscall(SYS_getdents64, at, entries, sizeof entries)) > 0;) {
                for (long offset = 0; offset < got;) {
                    const auto* entry = reinterpret_cast<const struct dirent64*>(entries + offset);
                    offset += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (entry->d_type == DT_LNK || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
                        std::strcmp(name, keep.constData()) == 0 || std::strcmp(name, "swap") == 0)
                        continue;
                    if (::symlinkat(decoy.constData(), at, "swap") == 0 && ::renameat(at, "swap", at, name) != 0)
                        ::unlinkat(at, "swap", 0);
                }
            }
        }
    }
    ~Swapper() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

struct DecoyFacts {
    QByteArray bytes;
    FileFacts facts;
    bool operator==(const DecoyFacts&) const = default;
};

} // namespace

// People link /etc/hosts to a file in their own folder to edit it without a password.
// Root must then not act through that folder: its owner could swap a name root makes
// there for a link to any file of the system while root writes, chowns and renames it.
// With such a user's process swapping every new name for a link to a root-only file,
// over many applies, that file keeps its bytes, owner and mode, the hosts file and the
// filter stay as they were, and the apply says why. So too for a link in such a folder
// on the way, and for folders that are root's but others may write. A link into a folder
// that is root's alone is written through, as before.
TEST_F(HostsFileTest, AsRootNothingIsWrittenThroughAFolderAnotherUserCanChange) {
    if (!test::inChildTestRun()) {
        if (::geteuid() != 0) GTEST_SKIP() << "Only root can make another user's folder and a mount namespace.";
        if (const auto why = test::privateMountNamespaceMissing())
            GTEST_SKIP() << "The test needs a private mount namespace: " << why->toStdString();
        const test::ChildTestOutcome child = test::runInChildTest(
            {QStringLiteral("/usr/bin/unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
             QStringLiteral("private")});
        if (child.skipped) GTEST_SKIP() << "The child test program skipped (its reason is above).";
        return;
    }
    PrivateMnt mnt;
    if (!mnt.ready()) GTEST_SKIP() << "The test needs a private mount namespace: " << mnt.why();
    const uid_t user = 61500;
    const QString top = QString::fromLatin1(PrivateMnt::at);
    auto folder = [&](const char* name, mode_t mode, uid_t owner, gid_t group) {
        const QByteArray path = QFile::encodeName(top + u'/' + QLatin1String(name));
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        ASSERT_EQ(::chown(path.constData(), owner, group), 0);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    };
    folder("etc", 0755, 0, 0);
    folder("run", 0755, 0, 0);
    folder("managed", 0755, 0, 0);
    folder("home", 0755, 0, 0);
    folder("home/u", 0755, user, user);
    folder("shared", 0775, 0, user);
    folder("sticky", 01777, 0, 0);
    const QString decoy = top + QStringLiteral("/decoy");
    test::TempDir::writeTo(decoy, "root only\n");
    ASSERT_EQ(::chmod(QFile::encodeName(decoy).constData(), 0600), 0);
    auto decoyNow = [&] { return DecoyFacts{contents(decoy), factsOf(decoy)}; };
    const DecoyFacts decoyBefore = decoyNow();
    ASSERT_EQ(decoyBefore.facts, (FileFacts{0600, 0, 0}));

    LinuxBlockTools tools = installTools();
    hostsFile = top + QStringLiteral("/etc/hosts");
    tools.hostsFile = hostsFile;
    tools.stagingParent = top + QStringLiteral("/run");
    tools.trustedFolder.clear();  // every folder from "/" down is checked, as on the system
    const LinuxCommandTable system([] { return std::nullopt; }, tools);
    monitor = make(test::immediateQueues(), &shell, &system);

    const QByteArray user0 = "127.0.0.1 localhost\n# mine\n";
    struct Layout {
        const char* what;
        const char* folder;  // where the swapper works
        const char* keep;    // the name there it leaves alone
        QString link;        // what /mnt/etc/hosts names
        QString file;        // the file at the end
        std::vector<std::pair<QString, QString>> more;  // further links: where, what they name
        int runs;
    };
    const Layout refused[] = {
        {"a link into a user's folder", "home/u", "hosts", top + "/home/u/hosts", top + "/home/u/hosts", {}, 50},
        {"a relative link into a user's folder", "home/u", "hosts", "../home/u/hosts", top + "/home/u/hosts", {}, 10},
        {"a link to a link in a user's folder", "home/u", "link", top + "/home/u/link", top + "/managed/hosts",
         {{top + "/home/u/link", top + "/managed/hosts"}}, 10},
        {"a link into a root folder its group may write", "shared", "hosts", "../shared/hosts", top + "/shared/hosts", {}, 10},
        {"a link into a sticky folder", "sticky", "hosts", top + "/sticky/hosts", top + "/sticky/hosts", {}, 10},
    };
    for (const Layout& layout : refused) {
        SCOPED_TRACE(layout.what);
        test::TempDir::writeTo(layout.file, user0);
        ASSERT_EQ(::chown(QFile::encodeName(layout.file).constData(), user, user), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(layout.file).constData(), 0644), 0);
        const FileFacts fileFacts = factsOf(layout.file);
        Swapper swapper(QFile::encodeName(top + u'/' + QLatin1String(layout.folder)), layout.keep,
                        QFile::encodeName(decoy), user);
        ASSERT_TRUE(swapper.started());
        int changed = 0;
        for (int run = 0; run < layout.runs; ++run) {
            makeLink(layout.link, hostsFile);
            for (const auto& [at, names] : layout.more) makeLink(names, at);
            EXPECT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), kFolderOthersCanChange);
            if (decoyNow() != decoyBefore) {
                ++changed;
                test::TempDir::writeTo(decoy, decoyBefore.bytes);
                ::chown(QFile::encodeName(decoy).constData(), 0, 0);
                ::chmod(QFile::encodeName(decoy).constData(), 0600);
            }
            EXPECT_EQ(contents(layout.file), user0);
            EXPECT_EQ(factsOf(layout.file), fileFacts);
            EXPECT_EQ(linkText(hostsFile), QFile::encodeName(layout.link));
        }
        EXPECT_EQ(changed, 0) << "runs of " << layout.runs << " in which root changed the root-only file";
        EXPECT_FALSE(QFile::exists(loaded)) << "the filter was loaded";
        EXPECT_TRUE(monitor->blocked().isEmpty());
        EXPECT_TRUE(QDir(tools.stagingParent).isEmpty());
        EXPECT_FALSE(QFile::exists(hostsFile + QStringLiteral(".tavimo-backup")));
    }

    // A link into a folder that is root's alone: written through, its mode and owner kept.
    const QString managed = top + QStringLiteral("/managed/hosts");
    test::TempDir::writeTo(managed, user0);
    makeOwn(managed);
    const FileFacts managedFacts = factsOf(managed);
    makeLink(QStringLiteral("../managed/hosts"), hostsFile);
    ASSERT_EQ(applyBlocks({"192.0.2.1"}, {"ads.example"}, {}), std::nullopt);
    EXPECT_EQ(contents(managed), user0 + "\n" + appSection({"ads.example"}));
    EXPECT_EQ(factsOf(managed), managedFacts);
    EXPECT_EQ(linkText(hostsFile), "../managed/hosts");
    EXPECT_EQ(contents(loaded), *system.blockFilterScript({"192.0.2.1"}));
    EXPECT_EQ(decoyNow(), decoyBefore);
}

// --- the pipeline ---

namespace {

struct PipelineTest : BlockTest {
    std::map<QString, QStringList> answers;
    QStringList asked;
    test::HeldQueues held;
    std::unique_ptr<RuleBook> pipeline;

    PipelineTest() {
        writeHosts("127.0.0.1 localhost\n");
        RuleBook::ApplyServices services;
        services.monitor = monitor.get();
        services.resolve = [this](const QString& name) {
            asked << name;
            return answers.count(name) ? answers.at(name) : QStringList();
        };
        services.queues = held.queues();
        pipeline = std::make_unique<RuleBook>(defaults, clock, http, listsFolder(), services);
    }
    // Servers the monitor has met, with their reverse names.
    void meet(const std::map<QString, QString>& servers) {
        NetworkMonitor::Connections open;
        for (const auto& [ip, name] : servers) {
            reverseNames[ip] = name;
            open[7].push_back({ip, 443, QStringLiteral("TCP"), QStringLiteral("ESTABLISHED"), std::nullopt});
        }
        monitor->merge({}, open);
    }
    const NetRule& rule(const QString& target, bool allow = false) const {
        for (const NetRule& r : pipeline->rules())
            if (r.target == target && r.allow == allow) return r;
        throw std::runtime_error("no such rule");
    }
};

} // namespace

TEST_F(PipelineTest, BlockedDomainsTakeTheirSeenNamesWithoutThoseAllowed) {
    meet({{"192.0.2.10", "img.example.com"}, {"192.0.2.11", "cdn.example.com"}, {"192.0.2.12", "badexample.com"}});
    pipeline->addRule(QStringLiteral("example.com"), {}, false);
    pipeline->addRule(QStringLiteral("cdn.example.com"), {}, true);
    const RuleBook::Collected collected =
        RuleBook::resolveAndCollect(pipeline->rules(), monitor->seenHostNames(), {}, [](const QString&) { return QStringList(); });
    EXPECT_EQ(collected.domains, (QStringList{"example.com", "img.example.com", "www.example.com"}));
}

TEST_F(PipelineTest, ResolvedAddressesBlockUnlessAllowedOrLoopback) {
    answers[QStringLiteral("example.com")] = {"203.0.113.5", "127.0.0.1", "::1"};
    answers[QStringLiteral("www.example.com")] = {"203.0.113.6", "203.0.113.5"};
    pipeline->addRule(QStringLiteral("example.com"), {}, false);
    pipeline->addRule(QStringLiteral("203.0.113.6"), {}, true);
    pipeline->addRule(QStringLiteral("127.0.0.1"), {}, false);  // an address rule is taken as it is
    const RuleBook::Collected collected =
        RuleBook::resolveAndCollect(pipeline->rules(), {}, {}, [this](const QString& n) { return answers[n]; });
    EXPECT_EQ(collected.addresses, (QStringList{"127.0.0.1", "203.0.113.5"}));
    for (const NetRule& r : collected.snapshot) {
        if (r.target == "example.com" && r.kind == NetRule::Kind::domain) {
            EXPECT_EQ(r.resolved, (QStringList{"203.0.113.5", "203.0.113.6"}));
        }
    }
}

TEST_F(PipelineTest, ListDomainsLeaveOutTheRulesDomainsAndWhatAnAllowCovers) {
    pipeline->addRule(QStringLiteral("ads.example"), {}, false);
    pipeline->addRule(QStringLiteral("good.example"), {}, true);
    const RuleBook::Collected collected = RuleBook::resolveAndCollect(
        pipeline->rules(), {}, {"ads.example", "x.good.example", "good.example", "t.example", "t.example"},
        [](const QString&) { return QStringList(); });
    EXPECT_EQ(collected.listDomains, (QStringList{"t.example", "t.example"}));
    EXPECT_TRUE(RuleBook::anyRuleCovers(QStringLiteral("a.good.example"), pipeline->rules()));
    EXPECT_FALSE(RuleBook::anyRuleCovers(QStringLiteral("notgood.example"), pipeline->rules()));
}

TEST_F(PipelineTest, ASuccessfulApplyPutsTheSnapshotInForceAndEditsMeanwhileStayPending) {
    answers[QStringLiteral("example.com")] = {"203.0.113.5"};
    pipeline->addRule(QStringLiteral("example.com"), {}, false);
    pipeline->apply(QStringLiteral("Rules are on."));
    EXPECT_TRUE(pipeline->applying());
    pipeline->apply(QStringLiteral("Second"));  // dropped
    pipeline->addRule(QStringLiteral("late.example"), {}, false);
    held.drain();
    EXPECT_FALSE(pipeline->applying());
    EXPECT_EQ(pipeline->messageText(), "Rules are on.");
    EXPECT_FALSE(pipeline->messageFailed());
    EXPECT_EQ(asked, (QStringList{"example.com", "www.example.com"}));
    EXPECT_EQ(rule("example.com").resolved, (QStringList{"203.0.113.5"}));
    EXPECT_EQ(pipeline->applied().size(), 1u);
    EXPECT_TRUE(pipeline->hasPendingChanges());
    EXPECT_EQ(monitor->blocked(), (QStringList{"203.0.113.5"}));
    EXPECT_EQ(runner.adminCalls.size(), 1u);
}

TEST_F(PipelineTest, ACancelledPromptKeepsTheOldResolvedAddressesAndThePendingChange) {
    answers[QStringLiteral("example.com")] = {"203.0.113.5"};
    pipeline->addRule(QStringLiteral("example.com"), {}, false);
    runner.adminResults = {AdminOutcome::cancelled()};
    pipeline->apply(QStringLiteral("Rules are on."));
    held.drain();
    EXPECT_FALSE(pipeline->applying());
    EXPECT_EQ(pipeline->messageText(), QStringLiteral("Not changed \u2013 the password prompt was cancelled."));
    EXPECT_TRUE(pipeline->messageFailed());
    EXPECT_TRUE(rule("example.com").resolved.isEmpty());
    EXPECT_TRUE(pipeline->hasPendingChanges());
    EXPECT_TRUE(pipeline->applied().empty());
    // "OK" in the rules window dismisses it.
    pipeline->clearMessage();
    EXPECT_FALSE(pipeline->message().has_value());
    EXPECT_FALSE(pipeline->messageFailed());
}

// Rules and lists as another program could have left them in the store: nothing of
// theirs reaches the hosts file outside the app's section, nor anything but whole
// names inside it, nor anything but whole addresses into the filter.
TEST_F(PipelineTest, HostileStoredRulesAndListsReachNeitherTheUsersLinesNorTheFilter) {
    const QByteArray userHosts = "127.0.0.1 localhost\n::1 ip6-localhost\n# kept by hand\n";
    writeHosts(userHosts);
    const QString tooLong = QString(300, u'a') + QStringLiteral(".example");
    QJsonArray rules;
    auto rule = [&](NetRule::Kind kind, const QString& target, QStringList resolved = {}) {
        NetRule r;
        r.id = QUuid::createUuid();
        r.kind = kind;
        r.target = target;
        r.created = clock.now();
        r.resolved = std::move(resolved);
        rules.append(r.json());
    };
    using K = NetRule::Kind;
    // Targets that are no names make the whole store unreadable (see below); these are
    // names, with what else a store can carry.
    rule(K::domain, QStringLiteral("b\u00fccher.example"));
    rule(K::domain, QStringLiteral("ads.example"), {QStringLiteral("203.0.113.8\nx"), QStringLiteral("203.0.113.9")});
    rule(K::address, QStringLiteral("198.51.100.1"));
    store(RuleBook::key, QJsonDocument(rules).toJson());
    Blocklist list;
    list.id = QStringLiteral("mine");
    list.name = list.id;
    list.url = QStringLiteral("https://lists.example/mine");
    list.enabled = true;
    list.count = 6;
    store(RuleBook::listsKey, QJsonDocument(QJsonArray{list.json()}).toJson());

    RuleBook::ApplyServices services;
    services.monitor = monitor.get();
    services.resolve = [](const QString&) { return QStringList(); };
    services.queues = held.queues();
    RuleBook stored(defaults, clock, http, listsFolder(), services);
    ASSERT_EQ(stored.rules().size(), 3u);
    {
        QFile file(stored.listFileURL(list.id));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("list.example\nx\r1.2.3.4 bank.example\nevil.example 1.2.3.4 bank.example\na#b.example\n" +
                    tooLong + "\nzero\u200bwidth.example")
                       .toUtf8());
    }

    test::WarningCatcher warnings;
    stored.apply(QStringLiteral("Rules are on."));
    held.drain();
    EXPECT_EQ(stored.messageText(), QStringLiteral("Rules are on."));
    // What is left out is told, quoted so that it cannot forge a log line.
    const QStringList& caught = warnings.caught();
    EXPECT_TRUE(caught.contains(QStringLiteral(
        "Blocking: 5 names that are no host names were left out of the hosts file, the first \"x\\u000d1.2.3.4 bank.example\"")))
        << caught.join(u'\n').toStdString();
    for (const QString& line : caught) EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
    ASSERT_TRUE(table.hostsWritten);
    EXPECT_EQ(QString::fromUtf8(*table.hostsWritten), QString::fromUtf8(userHosts) + "\n" + begin +
                                       "\n0.0.0.0 ads.example\n::0 ads.example\n0.0.0.0 www.ads.example\n::0 www.ads.example\n"
                                       "0.0.0.0 www.b\u00fccher.example\n::0 www.b\u00fccher.example\n"
                                       "0.0.0.0 list.example\n::0 list.example\n" + end + "\n");
    EXPECT_EQ(monitor->blocked(), (QStringList{"198.51.100.1", "203.0.113.9"}));
    EXPECT_EQ(table.filterWritten, table.blockFilterScript({"198.51.100.1", "203.0.113.9"}));
}

// A stored target that is neither a host name nor a whole address makes the stored
// rules unreadable, as a wrong kind does: they are kept aside at the next write, and
// none of them is listed, resolved, filtered or written into the hosts file.
TEST_F(PipelineTest, HostileStoredTargetsReachNothing) {
    using K = NetRule::Kind;
    const struct {
        K kind;
        QString target;
    } hostile[] = {
        {K::domain, QString::fromUtf16(u"localhost\0junk", 14)},
        {K::domain, QString::fromUtf16(u"ads.example\0", 12)},
        {K::domain, QStringLiteral("x\n1.2.3.4 bank.example")},
        {K::domain, QStringLiteral("ads.example\r")},
        {K::domain, QStringLiteral("evil.example 203.0.113.66")},
        {K::domain, QStringLiteral("tab\tads.example")},
        {K::domain, QStringLiteral("#x.example")},
        {K::domain, QStringLiteral("ads.example#x")},
        {K::domain, QStringLiteral("bell\u0007.example")},
        {K::domain, QStringLiteral("\u001b[31mads.example")},
        {K::domain, QString()},
        {K::domain, QString(300, u'a') + QStringLiteral(".example")},
        {K::address, QStringLiteral("203.0.113.7\n}\nflush ruleset")},
        {K::address, QString::fromUtf16(u"203.0.113.7\0", 12)},
        {K::address, QStringLiteral("203.0.113.7 198.51.100.1")},
        {K::address, QStringLiteral("10.0.0.0/8")},
    };
    for (const auto& [kind, target] : hostile) {
        SCOPED_TRACE(loggable(target).toStdString());
        defaults.remove(QStringLiteral("netRules.unreadable"));
        NetRule good;
        good.id = QUuid::createUuid();
        good.kind = K::domain;
        good.target = QStringLiteral("good.example");
        good.created = clock.now();
        NetRule bad = good;
        bad.id = QUuid::createUuid();
        bad.kind = kind;
        bad.target = target;
        const QByteArray bytes = QJsonDocument(QJsonArray{good.json(), bad.json()}).toJson(QJsonDocument::Compact);
        store(RuleBook::key, bytes);
        asked.clear();
        table.forget();

        RuleBook::ApplyServices services;
        services.monitor = monitor.get();
        services.resolve = [this](const QString& name) {
            asked << name;
            return QStringList{QStringLiteral("203.0.113.50")};
        };
        services.queues = held.queues();
        RuleBook stored(defaults, clock, http, listsFolder(), services);
        EXPECT_TRUE(stored.rules().empty()) << "what the rules window lists";
        stored.apply(QStringLiteral("Rules are on."));
        held.drain();
        EXPECT_EQ(stored.messageText(), QStringLiteral("Rules are on."));
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u',').toStdString();
        EXPECT_FALSE(table.hostsWritten) << "the hosts file is not touched";
        EXPECT_EQ(table.filterWritten, table.blockFilterScript({}));
        EXPECT_TRUE(monitor->blocked().isEmpty());
        // The bytes are the user's: kept aside before the first write replaces them.
        stored.save();
        EXPECT_EQ(defaults.data(QStringLiteral("netRules.unreadable")), bytes);
    }
    // Nor does the resolver read such a name cut short at its NUL.
    EXPECT_TRUE(RuleBook::resolveAddresses(QString::fromUtf16(u"localhost\0junk", 14)).isEmpty());
}

// The earlier version's list of addresses becomes rules only for the texts that could be
// stored as targets.
TEST_F(PipelineTest, OnlyTargetTextsOfTheEarlierListBecomeRules) {
    defaults.setStringList(QStringLiteral("netBlockedServers"),
                           {QStringLiteral("203.0.113.7\n}\nflush ruleset"), QString::fromUtf16(u"localhost\0junk", 14),
                            QStringLiteral("198.51.100.1"), QStringLiteral("example.com"), QStringLiteral("2001:db8::1")});
    auto book = makeBook();
    std::vector<QString> targets;
    for (const NetRule& r : book->rules()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<QString>{"198.51.100.1", "example.com", "2001:db8::1"}));
}
