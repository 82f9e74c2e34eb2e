/*
 * Checks the unpacking of an update zip into an empty mount folder. Unpack gives each case its own
 * temporary folder, writes a zip from a list of entries and attaches it, and outside() then looks
 * for anything that landed beside the mount folder. A good tree must keep its modes and inner
 * links, while entries that escape, clash or exceed the caps on entries and bytes must make
 * attach() return false. Refusals are checked for stray files too, as a false result alone would
 * not show what had been written before it.
 */
#include "platform/linux/ZipPackageImage.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tavimo;
using test::ZipEntry;
using Kind = ZipEntry::Kind;

namespace {
// The order of the members matters: zip and mnt are built from dir, which therefore has to come
// first.
struct Unpack {
    test::TempDir dir;
    QString zip = dir.file(QStringLiteral("update.zip"));
    QString mnt = dir.file(QStringLiteral("work/mnt"));

    Unpack() { QDir().mkpath(mnt); }
    bool run(const std::vector<ZipEntry>& entries, ZipPackageImage::Limits limits = ZipPackageImage::Limits{}) {
        if (!test::writeZip(zip, entries)) {
            // The false returned here looks like a refusal, so a failure is recorded as well;
            // otherwise a test expecting refusal would pass without a zip.
            ADD_FAILURE() << "the fixture could not be written";
            return false;
        }
        return ZipPackageImage(limits).attach(zip, mnt);
    }
    // Everything that exists outside the mount folder, beside the zip.
    QStringList outside() const {
        QStringList found;
        // Hidden and System are needed to see dot files and also links whose target does not
        // exist, which the iterator would leave out.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(mnt) && path != zip && path != dir.file(QStringLiteral("work"))) found << path;
        }
        return found;
    }
};
} // namespace

TEST(ZipPackageImage, UnpacksATreeWithItsExecutableBitsAndInsideLinks) {
    Unpack u;
    // The launcher is packed with mode 04755, so it carries a set-user-id bit that has to be gone
    // afterwards while the execute bits stay.
    ASSERT_TRUE(u.run({{"Tavimo+.app/", {}, Kind::dir, 0755},
                       {"Tavimo+.app/bin/tavimo", "#!/bin/sh\n", Kind::file, 04755},
                       {"Tavimo+.app/lib/libtavimo.so.1", QByteArray(70000, 'l'), Kind::file, 0644},
                       {"Tavimo+.app/lib/libtavimo.so", "libtavimo.so.1", Kind::link, 0777},
                       {"Tavimo+.app/Info.json", "{}", Kind::file, 0444}}));
    const QString tree = u.mnt + QStringLiteral("/Tavimo+.app");
    const QFileInfo launcher(tree + QStringLiteral("/bin/tavimo"));
    EXPECT_TRUE(launcher.isExecutable());
    EXPECT_EQ(QFile::permissions(launcher.filePath()) & QFile::ExeOther, QFile::ExeOther);
    // Set-id bits never survive unpacking.
    struct stat st {};
    // Plain stat is used because QFile::permissions has no flags for the set-id bits.
    ASSERT_EQ(::stat(QFile::encodeName(launcher.filePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07000, 0u);
    EXPECT_EQ(QFileInfo(tree + QStringLiteral("/lib/libtavimo.so.1")).size(), 70000);
    // The link is stored as a bare file name, but symLinkTarget() gives the absolute path,
    // resolved from the folder of the link.
    EXPECT_EQ(QFileInfo(tree + QStringLiteral("/lib/libtavimo.so")).symLinkTarget(), tree + QStringLiteral("/lib/libtavimo.so.1"));
    EXPECT_TRUE(u.outside().isEmpty());
}

TEST(ZipPackageImage, RefusesWhatWouldLeaveOrMisuseTheFolder) {
    // The link in "writing through a link" points inside the tree, yet a later entry that passes
    // through it must still be refused. An archive with no entries counts as a failure, not as an
    // empty success.
    const std::pair<const char*, std::vector<ZipEntry>> cases[] = {
        {"dot-dot", {{"a.app/../../evil", "x"}}},
        {"absolute", {{"/tmp/tavimo-evil-absolute", "x"}}},
        {"link out by dot-dot", {{"a.app/up", "../../..", Kind::link}}},
        {"link out by absolute path", {{"a.app/passwd", "/etc/passwd", Kind::link}}},
        {"writing through a link", {{"a.app/lib", "sub", Kind::link}, {"a.app/lib/x", "x"}}},
        {"device", {{"a.app/dev", {}, Kind::device}}},
        {"the same file twice", {{"a.app/x", "x"}, {"a.app/x", "y"}}},
        {"empty", {}},
    };
    for (const auto& [name, entries] : cases) {
        Unpack u;
        EXPECT_FALSE(u.run(entries)) << name;
        EXPECT_TRUE(u.outside().isEmpty()) << name;
    }
    // This path lies outside the temporary folder, where outside() cannot see it.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tavimo-evil-absolute")));
}

TEST(ZipPackageImage, StopsPastItsCaps) {
    // The limits are entries, then bytes. Three entries of one byte each fail a cap of 2 entries
    // but pass {3, 3}, so reaching a cap is allowed; 5000 bytes against 4999 is one too many.
    const std::vector<ZipEntry> three{{"a.app/1", "1"}, {"a.app/2", "2"}, {"a.app/3", "3"}};
    Unpack entries;
    EXPECT_FALSE(entries.run(three, {2, 1000}));
    Unpack exact;
    EXPECT_TRUE(exact.run(three, {3, 3}));
    Unpack bytes;
    EXPECT_FALSE(bytes.run({{"a.app/big", QByteArray(5000, 'z')}}, {10, 4999}));
}

// A file is made as long as its header declares, whatever data follows; the declared
// length counts against the cap (a found zip of 102 bytes made a file of gigabytes).
TEST(ZipPackageImage, ADeclaredLengthCountsAgainstTheCap) {
    Unpack u;
    // QFile::copy does not overwrite, so the target name must be free.
    QFile::remove(u.zip);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVIMO_TEST_FIXTURES "/zip-longer-than-its-data.zip"), u.zip));
    constexpr qint64 cap = 1 << 20;
    EXPECT_FALSE(ZipPackageImage({64, cap}).attach(u.zip, u.mnt));
    qint64 written = 0;
    QDirIterator it(u.mnt, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) written += QFileInfo(it.next()).size();
    // A refusal may leave some files behind in the mount folder, but together they must stay
    // within the cap of 1048576 bytes.
    EXPECT_LE(written, cap);
    EXPECT_TRUE(u.outside().isEmpty()) << u.outside().join(u' ').toStdString();
}

TEST(ZipPackageImage, RefusesWhatIsNotAZip) {
    Unpack u;
    test::TempDir::writeTo(u.zip, "this is not a zip");
    EXPECT_FALSE(ZipPackageImage().attach(u.zip, u.mnt));
    EXPECT_FALSE(ZipPackageImage().attach(u.dir.file(QStringLiteral("missing.zip")), u.mnt));
    // The folder must be there and empty.
    ASSERT_TRUE(test::writeZip(u.zip, {{"a.app/x", "x"}}));
    // The zip is valid from here on, so only the folder can be the reason for the refusal.
    EXPECT_FALSE(ZipPackageImage().attach(u.zip, u.dir.file(QStringLiteral("nowhere"))));
    test::TempDir::writeTo(u.mnt + QStringLiteral("/already"), "x");
    EXPECT_FALSE(ZipPackageImage().attach(u.zip, u.mnt));
}
