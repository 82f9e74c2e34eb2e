/*
 * Covers how DiskAdvisor::growth compares a folder tree with the sizes saved by the previous scan.
 * A scan reads the snapshot of its target, reports the folders that grew and then stores the new
 * sizes, so the order of scans within a test matters. Snapshots are real JSON files in a temporary
 * folder, left by an earlier scan or written by hand, and a fake clock lets dates be compared
 * exactly.
 */
#include "disk/DiskAdvisor.h"
#include "disk/MapTree.h"
#include "platform/Clock.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

struct FolderGrowth : ::testing::Test {
    test::TempDir dir;
    test::FakeClock clock;
    // Must stay below dir, which its initializer uses. Nothing creates this folder up front, so
    // the first scan has to.
    const QString folder = dir.file("Disk history");

    DiskAdvisor::GrowthReport scan(const test::MapTree& tree, const QString& target = QStringLiteral("/")) {
        return DiskAdvisor::growth(*tree.root, target, DiskAdvisor::Context{"/home/al", clock.now(), nullptr, {}, folder});
    }
    QJsonObject stored(const QString& target = QStringLiteral("/")) {
        QFile f(DiskAdvisor::snapshotPath(folder, target));
        // A missing or unreadable snapshot gives an empty object, so the test fails on its
        // expected keys.
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // A previous snapshot of "/" written by hand.
    void previous(const QJsonObject& sizes) {
        // The name has to be the one snapshotPath() gives for "/". The half second in the date
        // checks that fractions survive being read back.
        dir.write("Disk history/main.json",
                  QJsonDocument(QJsonObject{{"date", 700'000'000.5}, {"sizes", sizes}}).toJson(QJsonDocument::Compact));
    }
};

QStringList describe(const QList<DiskAdvisor::Growth>& growth) {
    QStringList out;
    for (const auto& g : growth) out << QStringLiteral("%1 %2 %3").arg(g.name, g.path).arg(g.delta);
    return out;
}

} // namespace

TEST_F(FolderGrowth, FirstScanOnlyWritesTheSnapshot) {
    test::MapTree tree;
    // App is the fifth level below the root, so it is not recorded although it holds 300 MB;
    // Caches, at the fourth, is.
    tree.file("/home/al/Library/Caches/App/blob", 300'000'000);
    tree.file("/home/al/Small/x", 199'999'999);
    const auto report = scan(tree);
    EXPECT_EQ(report.since, std::nullopt);
    EXPECT_TRUE(report.growth.isEmpty());

    const QJsonObject saved = stored();
    EXPECT_EQ(saved.value("date").toDouble(), toReferenceSeconds(clock.now())) << "seconds since 2001";
    // Four levels below the root; folders under 200 MB and the root itself are not recorded.
    EXPECT_EQ(saved.value("sizes").toObject().keys(),
              (QStringList{"/home", "/home/al", "/home/al/Library", "/home/al/Library/Caches"}));
    EXPECT_EQ(saved.value("sizes").toObject().value("/home/al/Library/Caches").toInteger(), 300'000'000);

    clock.advance(3600);
    const auto next = scan(tree);
    EXPECT_EQ(next.since, clock.now().addSecs(-3600));
    EXPECT_TRUE(next.growth.isEmpty()) << "nothing grew";
}

TEST_F(FolderGrowth, SubfoldersExplainingEightyPercentHideTheirParent) {
    previous({{"/a", 1'000'000'000}, {"/a/sub", 200'000'000},
              {"/b", 1'000'000'000}, {"/b/sub", 200'000'000},
              {"/c", 1'000'000'000}, {"/c/x", 500'000'000}, {"/c/x/y", 200'000'000}});
    test::MapTree tree;
    // /a grew 1 GB, 800 MB of it in /a/sub: exactly 80 % explained.
    tree.file("/a/sub/f", 1'000'000'000);
    tree.file("/a/other", 1'000'000'000);
    // /b grew 1 GB, a byte less than 80 % of it in /b/sub.
    tree.file("/b/sub/f", 999'999'999);
    // The extra byte brings /b to 2,000,000,000, so it grew by exactly 1 GB while /b/sub accounts
    // for 799,999,999. Both are reported.
    tree.file("/b/other", 1'000'000'001);
    // /c/x grew 1.5 GB and is explained by /c/x/y (1.4 GB); /c grew 2 GB, and only
    // the kept /c/x/y counts for it, not the dropped /c/x.
    tree.file("/c/x/y/f", 1'600'000'000);
    tree.file("/c/x/other", 400'000'000);
    // /c now holds 3 GB, up from 1 GB. The kept /c/x/y explains 1.4 of the 2 GB, or 70 %, so /c
    // stays. Adding the 1.5 GB of /c/x as well would have passed 80 % and hidden it.
    tree.file("/c/other", 1'000'000'000);
    const auto report = scan(tree);
    EXPECT_EQ(report.since, fromReferenceSeconds(700'000'000.5));
    EXPECT_EQ(describe(report.growth), (QStringList{"c /c 2000000000", "y /c/x/y 1400000000", "b /b 1000000000",
                                                    "sub /a/sub 800000000", "sub /b/sub 799999999"}));
}

TEST_F(FolderGrowth, ThresholdsAndTheFiveLargest) {
    // From 200,000,000, /even grows by exactly 500,000,000 and is reported, while /short misses
    // that by one byte. The cast is needed because 3,000,000,000 does not fit an int, and a long
    // would make the QJsonValue constructor ambiguous.
    previous({{"/even", 200'000'000}, {"/short", 200'000'000}, {"/shrunk", qint64(3'000'000'000)}});
    test::MapTree tree;
    tree.file("/new/f", 700'000'000);  // under 200 MB last time, so not in the snapshot
    tree.file("/even/f", 700'000'000);
    tree.file("/short/f", 699'999'999);
    tree.file("/shrunk/f", 1'000'000'000);
    tree.file("/home/al/Movies/f", 600'000'000);
    EXPECT_EQ(describe(scan(tree).growth),
              (QStringList{"new /new 700000000", "Movies ~/Movies 600000000", "even /even 500000000"}))
        << "~ for the home folder; ~ and /home, explained by ~/Movies, are left out";

    // The scan above replaced the snapshot, so the earlier folders no longer show growth. Six new
    // ones compete for five places and /h1, the smallest, drops out.
    tree.file("/h1/f", 1'000'000'000);
    tree.file("/h2/f", 2'000'000'000);
    tree.file("/h3/f", 3'000'000'000);
    tree.file("/h4/f", 4'000'000'000);
    tree.file("/h5/f", 5'000'000'000);
    tree.file("/h6/f", 6'000'000'000);
    EXPECT_EQ(describe(scan(tree).growth), (QStringList{"h6 /h6 6000000000", "h5 /h5 5000000000", "h4 /h4 4000000000",
                                                        "h3 /h3 3000000000", "h2 /h2 2000000000"}));
}

TEST_F(FolderGrowth, FileNamesAndUnreadableSnapshots) {
    EXPECT_EQ(DiskAdvisor::snapshotPath("/x", "/"), "/x/main.json");
    EXPECT_EQ(DiskAdvisor::snapshotPath("/x", "/Volumes/Data 2"), "/x/_Volumes_Data 2.json");

    test::MapTree tree;
    tree.file("/media/al/Data/Movies/f", 900'000'000);
    // Steps down through media and al to Data, so the scan starts at the folder that the target
    // names.
    tree.root = tree.root->children.front()->children.front()->children.front();
    const QByteArray valid = QJsonDocument(QJsonObject{{"date", 1.0}, {"sizes", QJsonObject{{"/media/al/Data/Movies", 1}}}})
                                 .toJson(QJsonDocument::Compact);
    // In turn: no JSON at all, JSON cut in half, a size that is not a whole number, and a missing
    // date. Each must be handled like a first scan.
    for (const QByteArray& bad : {QByteArray("not json"), valid.left(valid.size() / 2),
                                  QByteArray(R"({"date":1,"sizes":{"/media/al/Data/Movies":1.5}})"),
                                  QByteArray(R"({"sizes":{}})")}) {
        SCOPED_TRACE(bad.toStdString());
        dir.write("Disk history/_media_al_Data.json", bad);
        const auto report = scan(tree, "/media/al/Data");
        EXPECT_EQ(report.since, std::nullopt);
        EXPECT_TRUE(report.growth.isEmpty());
        EXPECT_EQ(stored("/media/al/Data").value("sizes").toObject().keys(), QStringList{"/media/al/Data/Movies"})
            << "replaced by a valid snapshot";
    }
    // Written again because the last pass left a snapshot with the current size, against which
    // nothing would have grown. From 1 byte to 900,000,000 gives the expected 899,999,999.
    dir.write("Disk history/_media_al_Data.json", valid);
    EXPECT_EQ(describe(scan(tree, "/media/al/Data").growth), QStringList{"Movies /media/al/Data/Movies 899999999"});
}
