/*
 * Checks how DiskCleaner picks out files the user may no longer need: installers of apps already
 * present, zips unpacked beside themselves, and copies of equal content. The fixture writes small
 * real files into a temporary home and describes each with an invented allocated size, so findings
 * of hundreds of megabytes need little disk space. Each finding becomes one line of text and whole
 * lists are compared, which pins the order too. The last test calls the content comparison
 * directly, without the cleaner.
 */
#include "disk/CleanerHome.h"
#include "disk/SameContent.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavimo;

namespace {

// Digits, spaces and punctuation drop out: "R2-D2 & C-3PO!" leaves "rdcpo". The last name starts
// with a letter that takes two UTF-16 units in a QString, and both must be kept together.
TEST(AppNameKey, KeepsOnlyLettersOfAnyScriptLowerCased) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Photo Tool 2", "phototool"}, {"3D Maker", "dmaker"},      {"Ünïcode Äpp", "ünïcodeäpp"},
        {"写真 Editor", "写真editor"},  {"Kit", "kit"},              {"R2-D2 & C-3PO!", "rdcpo"},
        {"", ""},                      {"𝒜lpha", "𝒜lpha"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskCleaner::appNameKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
}

constexpr qint64 kLeftoverMiB = 1'048'576;

struct Leftovers : ::testing::Test, test::CleanerHome {
    std::unique_ptr<DiskCleaner> cleaner;

    // Tests fill the app folders and file dates after this has run, so the cleaner must read them
    // when asked, not when built.
    void SetUp() override { cleaner = std::make_unique<DiskCleaner>(services()); }

    // A real file (its content and length are read) standing for one of `size` allocated bytes.
    DiskCleaner::Candidate candidate(const QString& relative, qint64 size, const QByteArray& content = "x") {
        // An existing file is taken as it is and content is ignored. That lets a test describe a
        // hard link it made itself without overwriting the shared data.
        const QString f = QFileInfo::exists(path(relative)) ? path(relative) : dir.write("home/" + relative, content);
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(f).constData(), &st), 0);
        // size is the invented allocation, st_size the real length. Device and inode together
        // identify a file, which tells two names of one file from two copies.
        return {f, size, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size)};
    }
    void app(const QString& bundle) { QDir().mkpath(bundle); }
    QStringList found(const QList<DiskCleaner::Candidate>& installers, const QList<DiskCleaner::Candidate>& zips,
                      const QList<DiskCleaner::Candidate>& duplicates) {
        QStringList out;
        for (const Leftover& l : cleaner->findLeftovers(installers, zips, duplicates)) {
            EXPECT_FALSE(l.selected);
            out << l.url.mid(path().size() + 1) + " | " + QString::number(l.size) + " | " + l.reason;
        }
        return out;
    }
};

// A little over 2 MiB of `fill`, so head and tail leave a middle between them,
// with `middle` written there.
QByteArray content(char fill, char middle = 0) {
    // This makes 2'359'296 bytes. The changed byte sits at index 1'179'648, after the first MiB
    // (ends at 1'048'576) and before the last one (starts at 1'310'720).
    QByteArray bytes(2 * kLeftoverMiB + 256 * 1024, fill);
    if (middle) bytes[bytes.size() / 2] = middle;
    return bytes;
}

TEST_F(Leftovers, InstallersOfInstalledAppsAndUnpackedZips) {
    app(apps.bundles[0] + "/Acme.app");
    app(apps.bundles[0] + "/Utilities/Acme Studio.app");
    app(apps.bundles[1] + "/Photo Tool 2.app");
    app(apps.bundles[1] + "/Kit.app");
    app(apps.bundles[1] + "/Notes/Reader.app/Contents/Helper.app");  // an app is not looked into
    apps.others = {"Blender"};
    // This folder and Photos_2020 differ from their zips in space and underscore, and still have
    // to match.
    file("Downloads/My Project/main.c");
    file("Documents/Photos_2020/a.jpg");
    file("Documents/data/x");
    // A folder with nothing in it is no proof of unpacking, so Empty.zip must not be reported.
    folder("Documents/Empty");
    file("Downloads/blender-4.1-linux/bin");
    // Passed in all three roles: its name matches Blender, a filled folder of the same name lies
    // beside it, and bigCopy has equal content. Only the installer line may come out.
    const auto big = candidate("Downloads/blender-4.1-linux.zip", 400'000'000, content('b'));
    const auto bigCopy = candidate("Documents/blender copy.zip", 400'000'000, content('b'));

    const QList<DiskCleaner::Candidate> installers{
        candidate("Downloads/Acme Studio 4.2.dmg", 25'000'000),
        candidate("Desktop/Old/PhotoTool-2.1.pkg", 25'000'000),
        candidate("Documents/PhotoTool.dmg", 25'000'000),
        candidate("Downloads/KitInstaller.dmg", 25'000'000),
        candidate("Downloads/Unknown.iso", 25'000'000),
        candidate("Downloads/Acme.xip", 25'000'000),
        big,
    };
    const QList<DiskCleaner::Candidate> zips{
        candidate("Downloads/My_Project.zip", 60'000'000), candidate("Documents/Photos 2020.zip", 60'000'000),
        candidate("Documents/data.zip", 70'000'000),       candidate("Documents/Empty.zip", 60'000'000),
        big,
    };
    // Larger sizes come first; the equal 60 MB and 25 MB entries appear in the order they were
    // passed.
    EXPECT_EQ(found(installers, zips, {big, bigCopy}),
              QStringList({
                  "Downloads/blender-4.1-linux.zip | 400000000 | Installer – Blender is already installed",
                  "Documents/data.zip | 70000000 | Already unpacked into the folder next to it. Keep it only if "
                  "it's your backup.",
                  "Downloads/My_Project.zip | 60000000 | Already unpacked into the folder next to it. Keep it only if "
                  "it's your backup.",
                  "Documents/Photos 2020.zip | 60000000 | Already unpacked into the folder next to it. Keep it only "
                  "if it's your backup.",
                  "Downloads/Acme Studio 4.2.dmg | 25000000 | Installer – Acme Studio is already installed",
                  "Desktop/Old/PhotoTool-2.1.pkg | 25000000 | Installer – Photo Tool 2 is already installed",
                  "Downloads/Acme.xip | 25000000 | Installer – Acme is already installed",
              }))
        << "listed once as an installer, not as unpacked or copy; only Downloads and Desktop; keys under 4 letters "
           "never match; the longest key first";

    QStringList keys;
    for (const auto& a : cleaner->installedApps()) keys << a.key + "=" + a.name;
    // Longest key first, so acmestudio (10 letters) stands before acme (4). Kit is absent with its
    // 3 letters, and so is Helper, which lies inside Reader.app.
    EXPECT_EQ(keys, QStringList({"acmestudio=Acme Studio", "phototool=Photo Tool 2", "blender=Blender",
                                 "reader=Reader", "acme=Acme"}));
}

TEST_F(Leftovers, CopiesOfEqualContentKeepTheOldest) {
    const QDateTime y2019(QDate(2019, 1, 1), QTime(0, 0), QTimeZone::utc());
    const auto raw = candidate("Movies/raw.mov", 150'000'000, content('r'));
    const auto rawCopy = candidate("Backup/raw copy.mov", 150'000'000, content('r'));
    const auto rawDesk = candidate("Desktop/raw.mov", 150'000'000, content('r'));
    // raw is dated 2020 and rawCopy 2019, so rawCopy is the one to keep although it is passed
    // later.
    files.created[raw.path] = y2019.addYears(1);
    files.created[rawCopy.path] = y2019;  // rawDesk has no date: it sorts last
    const auto middleA = candidate("Edits/a.bin", 150'000'000, content('m', '1'));
    const auto middleB = candidate("Edits/b.bin", 150'000'000, content('m', '2'));
    const auto linked = candidate("Links/one.bin", 160'000'000, content('l'));
    const QString second = path("Links/two.bin");
    // link() creates no folders, so one.bin must have been written first. Both names share one
    // inode, so deleting one of them would free no space.
    ASSERT_EQ(::link(QFile::encodeName(linked.path).constData(), QFile::encodeName(second).constData()), 0);
    // Equal content that the file system gave more blocks once (a plain copy, a
    // preallocated file): a copy, listed with its own allocated size.
    const auto moreBlocks = candidate("Sizes/a.bin", 170'000'000, content('s'));
    const auto moreBlocks2 = candidate("Sizes/b.bin", 180'000'000, content('s'));
    // One more byte at the end: another length, so never compared, whatever the blocks.
    const auto longer = candidate("Lengths/a.bin", 190'000'000, content('t'));
    const auto longer2 = candidate("Lengths/b.bin", 190'000'000, content('t') + "t");
    // Length and content equal those of raw.mov, so recorded figures alone would put it in that
    // group. It is removed only after candidate(), whose lstat needs the file.
    const auto unreadable = candidate("Gone/a.bin", 150'000'000, content('r'));
    QFile::remove(unreadable.path);

    EXPECT_EQ(found({}, {},
                    {raw, middleA, rawCopy, linked, candidate("Links/two.bin", 160'000'000), moreBlocks, middleB,
                     moreBlocks2, longer, longer2, rawDesk, unreadable}),
              QStringList({"Sizes/b.bin | 180000000 | Copy of a.bin in ~/Sizes",
                           "Movies/raw.mov | 150000000 | Copy of raw copy.mov in ~/Backup",
                           "Desktop/raw.mov | 150000000 | Copy of raw copy.mov in ~/Backup"}))
        << "equal head and tail with another middle, hard links, other lengths and unreadable files are no copies";
}

TEST_F(Leftovers, EqualSizesSortInstallerZipThenCopy) {
    app(apps.bundles[0] + "/Acme.app");
    file("Downloads/Bundle/x");
    const auto copyA = candidate("Movies/a.mov", 200'000'000, content('c'));
    const auto copyB = candidate("Movies/b.mov", 200'000'000, content('c'));
    // Second zero of the epoch is a valid date, so a.mov counts as dated and goes before the
    // undated b.mov.
    files.created[copyA.path] = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    EXPECT_EQ(found({candidate("Downloads/Acme.dmg", 200'000'000)}, {candidate("Downloads/Bundle.zip", 200'000'000)},
                    {copyA, copyB}),
              QStringList({"Downloads/Acme.dmg | 200000000 | Installer – Acme is already installed",
                           "Downloads/Bundle.zip | 200000000 | Already unpacked into the folder next to it. Keep it "
                           "only if it's your backup.",
                           "Movies/b.mov | 200000000 | Copy of a.mov in ~/Movies"}));
}

TEST(SameContent, GroupsFilesByEveryByte) {
    test::TempDir d;
    const QStringList paths{
        d.write("a", content('a')),           d.write("b", content('a', 'x')), d.write("c", content('a')),
        d.write("d", content('a', 'x')),      d.write("e", content('a', 'y')), d.write("f", content('a') + "tail"),
        d.write("g", QByteArray()),           d.write("h", QByteArray()),      d.file("missing"),
    };
    // The numbers are positions in paths. a equals c, b equals d with the same middle byte, and
    // the empty g and h equal each other. e and f match nothing, and the missing file is left out
    // without spoiling the rest.
    EXPECT_EQ(sameContentGroups(paths), (QList<QList<qsizetype>>{{0, 2}, {1, 3}, {6, 7}}));
    EXPECT_EQ(headTailFingerprint(paths[0]), headTailFingerprint(paths[1])) << "the middle is not looked at";
    EXPECT_NE(headTailFingerprint(paths[0]), headTailFingerprint(paths[5]));
    // A file that can't be read has no fingerprint. Check for this before comparing two results,
    // since two nullopt values compare equal.
    EXPECT_EQ(headTailFingerprint(paths[8]), std::nullopt);
}

} // namespace
