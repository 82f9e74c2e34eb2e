/*
 * Covers the disk map's collector: which paths may go to the Trash, how nodes are gathered, and
 * what a move does to the tree. Most tests use a small tree built by hand and a trash fake that
 * records moves or refuses chosen paths. They collect nodes, call trashCollected, then check that
 * the recorded moves, the sizes left in the tree and the message agree. Work for the background
 * waits in a held queue, so a test decides when it runs.
 */
#include "disk/ScannerRig.h"
#include "platform/ByteCountFormatter.h"
#include "platform/linux/InfoPlistBundleInfo.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeVolumeSource;

namespace {

struct MapCollector : ::testing::Test, test::ScannerRig {
    std::unique_ptr<DiskMapScanner> s;
    MapNode::Ptr root, docs, movie, archive, sub, note;

    MapCollector() {
        // A drive mounted at /media/al/Backup is another target of the map.
        volumes.shown << VolumeSource::Volume{"/media/al/Backup", "Backup", FakeVolumeSource::sized(10, 5), true,
                                              false, false, false, "sdb"};
        // An app not entered here has no readable identifier, which the first test relies on for
        // Unreadable.app.
        bundles.identifiers.insert("/Applications/Safari.app", "com.apple.Safari");
        bundles.identifiers.insert("/Applications/Krita.app", "org.kde.krita");
        s = make();
        s->refreshTargets();
        // Runs the work the refresh left waiting, so the targets are known before a test body
        // starts.
        held.drain();

        root = MapNode::make("Home", "/home/al", true, 0, 0);
        docs = MapNode::make("Documents", "/home/al/Documents", true, 0, 0);
        movie = MapNode::make("trip.mov", "/home/al/Documents/trip.mov", false, 1'000'000'000, 1);
        archive = MapNode::make("old.zip", "/home/al/Documents/old.zip", false, 500'000'000, 1);
        // Notes claims 700 bytes and 5 files while its one child has 100 bytes and 1 file. This
        // shows whether a folder is counted by its own figures.
        sub = MapNode::make("Notes", "/home/al/Documents/Notes", true, 700, 5);
        note = MapNode::make("a.txt", "/home/al/Documents/Notes/a.txt", false, 100, 1);
        sub->setChildren({note});
        docs->setChildren({movie, archive, sub});
        // Set by hand to the sum of the three children: 1'000'000'000 + 500'000'000 + 700 bytes
        // and 1 + 1 + 5 files. The root copies these figures, so they must be set first.
        docs->size = 1'500'000'700;
        docs->fileCount = 7;
        root->setChildren({docs});
        root->size = docs->size;
        root->fileCount = docs->fileCount;
    }
    QStringList collectedNames() const {
        QStringList names;
        for (const auto& n : s->collected()) names << n->name;
        return names;
    }
};

} // namespace

TEST_F(MapCollector, WhatTheMapMayRemove) {
    // Some paths look allowed until they are resolved or compared by whole folder names:
    // "/home/al/Documents/../../bob/x" ends at /home/bob/x, while "/home/alx" and
    // "/media/al/Backupx" merely begin like a permitted folder. In /Applications only an .app
    // directly inside may go, and one without an identifier is not taken for Apple's.
    const struct {
        const char* path;
        bool removable;
    } cases[] = {
        {"/home/al/Documents", false},
        {"/home/al/Documents/report.pdf", true},
        {"/home/al", false},
        {"/home/al/", false},
        {"/home/al/.ssh/id_ed25519", false},  // behind the Trash guard
        {"/home/al/Documents/../../bob/x", false},
        {"/home/alx/Documents/a", false},
        {"/media/al/Backup", false},
        {"/media/al/Backup/", false},
        {"/media/al/Backup/old", true},
        {"/media/al/Backupx/old", false},
        {"/Applications/Safari.app", false},
        {"/Applications/Krita.app", true},
        {"/Applications/Unreadable.app", true},
        {"/Applications/Utilities/Tool.app", false},
        {"/Applications/Notes.txt", false},
        {"/Library/Caches/x", false},
        {"/System/Library/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(s->canRemove(c.path), c.removable) << c.path;
}

TEST_F(MapCollector, AppleAppsKnownByTheirInfoPlist) {
    // The bundles' own property lists, read where /Applications stands in a temp folder.
    struct AppsIn final : BundleInfo {
        // Put in front of the path on reading, so canRemove still judges "/Applications/..." while
        // the property list comes from the temp folder.
        QString base;
        std::optional<QString> identifier(const QString& path) const override {
            return InfoPlistBundleInfo().identifier(base + path);
        }
    } apps;
    apps.base = dir.path();
    auto plist = [&](const char* app, const char* id) {
        dir.write(QStringLiteral("Applications/%1/Contents/Info.plist").arg(app),
                  QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>") +
                      id + "</string></dict></plist>");
    };
    plist("Music.app", "com.apple.Music");
    plist("Blender.app", "org.blender");
    // Begins with "com.apple" but not with "com.apple.", so a prefix check without the final dot
    // would wrongly protect this app.
    plist("Apple Look.app", "com.applejack.look");
    for (const auto& [path, removable] : {std::pair{"/Applications/Music.app", false}, {"/Applications/Blender.app", true},
                                          {"/Applications/Apple Look.app", true}, {"/Applications/NoPlist.app", true}})
        EXPECT_EQ(DiskMapScanner::canRemove(path, home, {}, apps), removable) << path;
}

TEST_F(MapCollector, CollectingKeepsNoNodeTogetherWithItsAncestor) {
    s->collect(note);
    s->collect(movie);
    // Takes the place of its child note and goes to the end of the list, after trip.mov.
    s->collect(sub);
    EXPECT_EQ(collectedNames(), (QStringList{"trip.mov", "Notes"}));
    // note is already covered by sub, and sub is already collected, so neither call changes the
    // list or sets a message.
    s->collect(note);
    s->collect(sub);
    EXPECT_EQ(collectedNames(), (QStringList{"trip.mov", "Notes"}));
    EXPECT_EQ(s->message(), std::nullopt);

    // A group of folded items has no path, so there is nothing to move and it is not collected.
    s->collect(MapNode::make("3 smaller items", std::nullopt, false, 10, 3));
    EXPECT_EQ(collectedNames(), (QStringList{"trip.mov", "Notes"}));

    // docs is refused, and the nodes below it that were collected before must stay collected.
    s->collect(docs);
    EXPECT_EQ(s->message(), "Documents is part of macOS or a top-level folder, so it can't be removed here.");
    EXPECT_EQ(collectedNames(), (QStringList{"trip.mov", "Notes"}));
}

TEST_F(MapCollector, MovingShrinksTheTreeInPlace) {
    s->setCurrent(sub);
    s->collect(movie);
    s->collect(archive);
    s->collect(sub);
    s->trashCollected();
    EXPECT_EQ(trash.moved, (QStringList{"/home/al/Documents/trip.mov", "/home/al/Documents/old.zip",
                                        "/home/al/Documents/Notes"}));
    EXPECT_TRUE(docs->children.empty());
    // A moved node takes its own figures off every folder above it: Notes takes 700 bytes and 5
    // files, not the 100 bytes and 1 file of its child. Only then do the totals reach 0.
    EXPECT_EQ(docs->size, 0);
    EXPECT_EQ(docs->fileCount, 0);
    EXPECT_EQ(root->size, 0);
    EXPECT_EQ(root->fileCount, 0);
    EXPECT_EQ(s->current(), docs) << "the shown folder went, its parent is shown";
    EXPECT_FALSE(sub->parent.lock());
    EXPECT_EQ(sub->children.front(), note) << "a node cut out stays whole while it is held";
    EXPECT_TRUE(s->collected().empty());
    EXPECT_EQ(s->message(), "Moved 3 items (" + byteCountText(1'500'000'700) +
                                ") to the Trash. Empty the Trash to free the space.");
}

TEST_F(MapCollector, OneMovedItemAndFailures) {
    s->setCurrent(note);
    trash.refuse.insert("/home/al/Documents/old.zip");
    s->collect(movie);
    s->collect(archive);
    s->trashCollected();
    EXPECT_EQ(s->message(), "Moved 1 item (" + byteCountText(1'000'000'000) +
                                ") to the Trash. Empty the Trash to free the space. Couldn't move: old.zip.");
    EXPECT_EQ(docs->children, (std::vector<MapNode::Ptr>{archive, sub}));
    // 1'500'000'700 less the moved 1'000'000'000. The refused old.zip still counts, so 6 of the 7
    // files remain.
    EXPECT_EQ(docs->size, 500'000'700);
    EXPECT_EQ(docs->fileCount, 6);
    EXPECT_EQ(s->current(), note) << "the shown folder is elsewhere";

    // An ancestor of the shown folder goes: its parent is shown.
    s->collect(sub);
    s->trashCollected();
    EXPECT_EQ(s->current(), docs);
}

TEST_F(MapCollector, NothingMovedNamesTheFirstThreeFailures) {
    std::vector<MapNode::Ptr> nodes;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        auto n = MapNode::make(name, QStringLiteral("/home/al/Documents/") + name, false, 10, 1);
        trash.refuse.insert(*n->url);
        nodes.push_back(n);
    }
    for (const auto& n : nodes) s->collect(n);
    s->trashCollected();
    EXPECT_EQ(s->message(), "Moved 0 items (" + byteCountText(0) +
                                ") to the Trash. Empty the Trash to free the space. Couldn't move: a, b, c.");
    // The collector is emptied even though all five moves failed, so another attempt has to
    // collect the nodes again.
    EXPECT_TRUE(s->collected().empty());
}

TEST_F(MapCollector, RefusedWhileTheAdvisorReadsTheTree) {
    // The advice now waits in the held queue, and the tree counts as being read until the drain
    // below.
    s->runAdvice(root, ScanTarget{"/", "Home", "/", "house", 0, 0, ScanTarget::Kind::main}, false);
    s->collect(movie);
    s->trashCollected();
    EXPECT_EQ(s->message(), "One moment – still checking the scan.");
    // A refused call keeps the collected nodes, so the same call succeeds after the drain without
    // collecting again.
    EXPECT_EQ(collectedNames(), QStringList{"trip.mov"});
    EXPECT_TRUE(trash.moved.isEmpty());

    held.drain();
    s->trashCollected();
    EXPECT_EQ(trash.moved, QStringList{"/home/al/Documents/trip.mov"});
}

TEST_F(MapCollector, PreviewOfItemsWithAPath) {
    s->quickLook(movie, {});
    s->quickLook(MapNode::make("2 smaller items", std::nullopt, false, 5, 2), {});
    EXPECT_EQ(preview.shown, QStringList{"/home/al/Documents/trip.mov"});
}
