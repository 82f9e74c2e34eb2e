#include "disk/ScannerRig.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeFolderReader;
using test::nodeAt;

namespace {

// A scanned map of /home/al whose advisor's one suggestion names the tree's size, so
// a new run of the advice shows in its title.
struct MapMoves : ::testing::Test, test::ScannerRig {
    MapMoves() {
        folders.folders["/"] << FakeFolderReader::folder("home");
        folders.folders["/home"] << FakeFolderReader::folder("al");
        folders.folders["/home/al"] << FakeFolderReader::folder("Movies") << FakeFolderReader::folder("Documents");
        folders.folders["/home/al/Movies"] << FakeFolderReader::file("film.mov", 1000);
        folders.folders["/home/al/Documents"] << FakeFolderReader::file("a.pdf", 300)
                                              << FakeFolderReader::folder("Notes");
        folders.folders["/home/al/Documents/Notes"] << FakeFolderReader::file("n.txt", 50);
    }
    std::unique_ptr<DiskMapScanner> scanned() {
        auto s = make(nullptr, [](const MapNode::Ptr& root, const ScanTarget&, bool, const DiskAdvisor::Context&) {
            DiskMapScanner::Advice advice;
            advice.suggestions << DiskAdvisor::Suggestion{{}, "sparkles", QString::number(root->size), {}, root->size, {}, {}};
            return advice;
        });
        s->startScan();
        held.drain();
        return s;
    }
    static QStringList kinds(const DiskMapScanner& s) {
        QStringList out;
        for (const KindTotal& k : s.kindTotals()) out << QStringLiteral("%1 %2").arg(k.name).arg(k.bytes);
        return out;
    }
    static QString title(const DiskMapScanner& s) { return s.suggestions().isEmpty() ? QString() : s.suggestions()[0].title; }
    // "path size files" of every kept node, depth first.
    static QStringList tree(const DiskMapScanner& s) {
        QStringList out;
        const std::function<void(const MapNode::Ptr&)> visit = [&](const MapNode::Ptr& n) {
            out << QStringLiteral("%1 %2 %3").arg(n->url.value_or(n->name)).arg(n->size).arg(n->fileCount);
            for (const MapNode::Ptr& c : n->children) visit(c);
        };
        visit(s.root());
        return out;
    }
};

} // namespace

// What another list moved leaves the tree with its size and files counted out of
// every folder above it, leaves the collector, and the advice is asked again.
TEST_F(MapMoves, WhatAnotherListMovedLeavesTheTree) {
    const struct {
        const char* how;
        QStringList moved;
        QStringList tree;
        QStringList collected;
        QString current;
    } cases[] = {
        {"a file",
         {"/home/al/Movies/film.mov"},
         {"/ 350 2", "/home 350 2", "/home/al 350 2", "/home/al/Movies 0 0", "/home/al/Documents 350 2", "/home/al/Documents/a.pdf 300 1",
          "/home/al/Documents/Notes 50 1", "/home/al/Documents/Notes/n.txt 50 1"},
         {"n.txt"},
         "/home/al/Documents/Notes"},
        {"a folder with the shown folder and a collected file in it",
         {"/home/al/Documents"},
         {"/ 1000 1", "/home 1000 1", "/home/al 1000 1", "/home/al/Movies 1000 1", "/home/al/Movies/film.mov 1000 1"},
         {"film.mov"},
         "/home/al"},
        {"a folder and a file inside it, counted once",
         {"/home/al/Documents/Notes/n.txt", "/home/al/Documents"},
         {"/ 1000 1", "/home 1000 1", "/home/al 1000 1", "/home/al/Movies 1000 1", "/home/al/Movies/film.mov 1000 1"},
         {"film.mov"},
         "/home/al"},
        {"a folder, then a file inside it",
         {"/home/al/Documents", "/home/al/Documents/a.pdf"},
         {"/ 1000 1", "/home 1000 1", "/home/al 1000 1", "/home/al/Movies 1000 1", "/home/al/Movies/film.mov 1000 1"},
         {"film.mov"},
         "/home/al"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto s = scanned();
        ASSERT_EQ(title(*s), "1350");
        s->collect(nodeAt(s->root(), "/home/al/Movies/film.mov"));
        s->collect(nodeAt(s->root(), "/home/al/Documents/Notes/n.txt"));
        s->setCurrent(nodeAt(s->root(), "/home/al/Documents/Notes"));
        s->forgetTrashed(c.moved);
        held.drain();
        EXPECT_EQ(tree(*s), c.tree);
        QStringList collected;
        for (const MapNode::Ptr& n : s->collected()) collected << n->name;
        EXPECT_EQ(collected, c.collected);
        EXPECT_EQ(s->current()->url, c.current);
        EXPECT_EQ(title(*s), QString::number(s->root()->size)) << "the advice saw the tree as it is now";
    }
}

TEST_F(MapMoves, APathTheTreeDoesNotHoldChangesNothing) {
    auto s = scanned();
    const QStringList before = tree(*s);
    int changes = 0;
    QObject::connect(s.get(), &DiskMapScanner::changed, [&] { ++changes; });
    s->forgetTrashed({"/home/al/Music/song.mp3", "/home/alfred", "/"});
    EXPECT_EQ(tree(*s), before);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(held.background.empty()) << "no new advice";
}

// The advisor reads the tree on another thread: the cut waits for it, then happens.
TEST_F(MapMoves, AMoveWhileTheAdvisorReadsWaitsForIt) {
    auto s = scanned();
    s->runAdvice(s->root(), ScanTarget{"/", "Home", "/", "house", 0, 0, ScanTarget::Kind::main}, false);
    ASSERT_TRUE(s->isThinking());
    s->forgetTrashed({"/home/al/Movies/film.mov"});
    EXPECT_TRUE(nodeAt(s->root(), "/home/al/Movies/film.mov")) << "untouched while the advisor reads it";
    EXPECT_EQ(s->root()->size, 1350);
    held.drain();
    EXPECT_FALSE(nodeAt(s->root(), "/home/al/Movies/film.mov"));
    EXPECT_EQ(s->root()->size, 350);
    EXPECT_EQ(title(*s), "350");
    EXPECT_FALSE(s->isThinking());
}

// A scan that listed the file before it went still shows it without the cut.
TEST_F(MapMoves, AMoveWhileAScanRunsIsCutFromItsTree) {
    auto s = make();
    s->startScan();
    held.runBackground();  // the walk lists film.mov
    s->forgetTrashed({"/home/al/Movies/film.mov"});
    held.drain();
    ASSERT_TRUE(s->root());
    EXPECT_FALSE(nodeAt(s->root(), "/home/al/Movies/film.mov"));
    EXPECT_EQ(s->root()->size, 350);
    EXPECT_EQ(kinds(*s), QStringList{"Documents 350"}) << "nor in the kind totals";
}

TEST_F(MapMoves, TheCollectorTellsWhatItMoved) {
    auto s = scanned();
    QList<QStringList> told;
    QObject::connect(s.get(), &DiskMapScanner::movedToTrash, [&](const QStringList& paths) { told << paths; });
    trash.refuse.insert("/home/al/Documents/a.pdf");
    s->collect(nodeAt(s->root(), "/home/al/Movies/film.mov"));
    s->collect(nodeAt(s->root(), "/home/al/Documents/a.pdf"));
    s->collect(nodeAt(s->root(), "/home/al/Documents/Notes"));
    s->trashCollected();
    EXPECT_EQ(told, QList<QStringList>{QStringList({"/home/al/Movies/film.mov", "/home/al/Documents/Notes"})})
        << "what moved, once; not what stayed";

    s->collect(nodeAt(s->root(), "/home/al/Documents/a.pdf"));
    s->trashCollected();
    EXPECT_EQ(told.size(), 1) << "nothing moved, nothing told";
}

namespace {

// The same map with a folder of 40 songs and one archive folded into "1 smaller
// items", so a move can take bytes out of the tree that no kept node shows.
struct MapKinds : MapMoves {
    MapKinds() {
        folders.folders["/home/al/Documents"] << FakeFolderReader::folder("Songs");
        for (int i = 0; i < 40; ++i)
            folders.folders["/home/al/Documents/Songs"] << FakeFolderReader::file(QStringLiteral("song%1.mp3").arg(i), 20);
        folders.folders["/home/al/Documents/Songs"] << FakeFolderReader::file("tiny.zip", 5);
    }
};

} // namespace

// After a move to the Trash, by the map's collector or by another list, the kind
// totals are those of the tree as it now is.
TEST_F(MapKinds, AMoveTakesItsBytesOutOfTheKindTotals) {
    const QStringList scannedKinds{"Video 1000", "Music & audio 800", "Documents 350", "Archives & installers 5"};
    const struct {
        const char* how;
        QStringList collected;  // moved by the map's collector
        QStringList told;       // moved by another list
        QStringList kinds;
    } cases[] = {
        {"a file, by another list", {}, {"/home/al/Movies/film.mov"},
         {"Music & audio 800", "Documents 350", "Archives & installers 5"}},
        {"a folder with folded items, by another list", {}, {"/home/al/Documents/Songs"},
         {"Video 1000", "Documents 350"}},
        {"a folder, by the collector", {"/home/al/Documents/Notes"}, {},
         {"Video 1000", "Music & audio 800", "Documents 300", "Archives & installers 5"}},
        {"a file and a folder with folded items, by the collector",
         {"/home/al/Movies/film.mov", "/home/al/Documents/Songs"},
         {}, {"Documents 350"}},
        {"everything in the home folder", {}, {"/home/al"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto s = scanned();
        ASSERT_EQ(kinds(*s), scannedKinds);
        for (const QString& path : c.collected) s->collect(nodeAt(s->root(), path));
        if (!c.collected.isEmpty()) s->trashCollected();
        s->forgetTrashed(c.told);
        held.drain();
        EXPECT_EQ(kinds(*s), c.kinds);
    }
}
