/*
 * Tests the signed file list that seals an app tree, and the signing details read from it. Trees
 * are built in temporary directories, signed with freshly made keys, and verified against the
 * public key in hex. The list and its signature lie inside the tree under _CodeSignature, so the
 * changes tried here touch both the listed files and the seal itself.
 */
#include "platform/linux/LinuxCodeSigning.h"
#include "platform/linux/SignedFileList.h"
#include "support/TempDir.h"
#include "support/TreeFixture.h"

#include <QProcess>
#include <functional>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {
// A failed assertion here returns from this helper only; the test is marked as failed, but its
// caller carries on.
void append(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(data);
}
} // namespace

TEST(SignedFileList, SignedTreePassesAndEveryChangeFails) {
    const test::UpdateKeys keys;
    const test::UpdateKeys other;
    struct Case {
        const char* change;
        std::function<void(const QString& tree)> apply;
    };
    const Case cases[] = {
        {"a byte of a file", [](const QString& t) {
             // ReadWrite opens the file without emptying it, so the write replaces the single byte
             // at offset 100 and the rest stays.
             QFile f(t + "/lib/libtavimo.so.1");
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(100);
             f.write("y");
         }},
        {"a file grows", [](const QString& t) { append(t + "/Info.json", " "); }},
        {"an extra file", [](const QString& t) { test::TempDir::writeTo(t + "/lib/extra.so", "x"); }},
        {"an extra file beside the list", [](const QString& t) { test::TempDir::writeTo(t + "/_CodeSignature/more", "x"); }},
        {"a missing file", [](const QString& t) { QFile::remove(t + "/Info.json"); }},
        {"the executable bit", [](const QString& t) { QFile::setPermissions(t + "/bin/tavimo", QFile::ReadOwner | QFile::WriteOwner); }},
        {"a link's target", [](const QString& t) {
             // QFile::link does not replace an existing name, so the old link has to go first.
             QFile::remove(t + "/lib/libtavimo.so");
             QFile::link("libother.so", t + "/lib/libtavimo.so");
         }},
        {"a link leading out", [](const QString& t) { QFile::link("/etc/passwd", t + "/bin/passwd"); }},
        {"a pipe", [](const QString& t) { ::mkfifo(QFile::encodeName(t + "/bin/pipe").constData(), 0600); }},
        {"a re-signed list with another key", [&](const QString& t) { test::signTree(t, other); }},
        {"the list edited", [](const QString& t) { append(t + "/_CodeSignature/files.json", "\n"); }},
        {"no signature", [](const QString& t) { QFile::remove(t + "/_CodeSignature/files.sig"); }},
    };
    // Each case gets a new tree, and that tree must verify before the change. The failure
    // afterwards is then due to this one change and not to an earlier case or a bad signature.
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString tree = test::makeTree(dir.file(QStringLiteral("Tavimo+.app")));
        ASSERT_TRUE(test::signTree(tree, keys));
        ASSERT_TRUE(SignedFileList::verify(tree, keys.publicHex));
        c.apply(tree);
        EXPECT_FALSE(SignedFileList::verify(tree, keys.publicHex)) << c.change;
    }
}

TEST(SignedFileList, ListRefusesWhatCannotBeListed) {
    test::TempDir dir;
    const QString tree = test::makeTree(dir.file(QStringLiteral("Tavimo+.app")));
    EXPECT_TRUE(SignedFileList::make(tree, test::treeIdentity()));
    // Seen from lib, one step up is the tree and two steps up its parent, so the target lies
    // outside the tree. The list made just before shows that this link alone causes the refusal.
    QFile::link(QStringLiteral("../../outside"), tree + QStringLiteral("/lib/out"));
    EXPECT_FALSE(SignedFileList::make(tree, test::treeIdentity()));
    EXPECT_FALSE(SignedFileList::make(dir.file(QStringLiteral("missing.app")), test::treeIdentity()));
}

TEST(LinuxCodeSigning, DetailsComeOnlyFromAGoodSignature) {
    const test::UpdateKeys keys;
    test::TempDir dir;
    const QString tree = test::makeTree(dir.file(QStringLiteral("Tavimo+.app")));
    LinuxCodeSigning signing(keys.publicHex);
    EXPECT_EQ(signing.signingDetails(tree), tree + QStringLiteral(": code object is not signed at all\n"));
    // The same object is asked again once the tree is signed, so it must not hold on to this first
    // answer.
    EXPECT_FALSE(signing.verifyStrict(tree));

    ASSERT_TRUE(test::signTree(tree, keys, test::treeIdentity(QStringLiteral("ABCDE12345"))));
    // Splitting into lines makes the checks below match whole lines, not fragments of longer ones.
    const QStringList lines = signing.signingDetails(tree).split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Identifier=com.larkmoor.tavimo")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TeamIdentifier=ABCDE12345")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Authority=Ed25519 tree key ") + keys.publicHex));
    EXPECT_TRUE(signing.verifyStrict(tree));

    // The same list under a key that is not the one trusted says nothing of a team.
    const test::UpdateKeys other;
    // The tree and its signature are unchanged here; only the trusted key differs, and that is
    // enough to withhold the team.
    EXPECT_FALSE(LinuxCodeSigning(other.publicHex).signingDetails(tree).contains(QStringLiteral("TeamIdentifier=")));
}
