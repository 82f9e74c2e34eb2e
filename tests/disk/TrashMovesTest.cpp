#include "disk/CleanerHome.h"
#include "disk/ScannerRig.h"
#include "disk/SystemCleanerRig.h"
#include "disk/TrashMoves.h"
#include "support/ImmediateQueues.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

// The Disk tab's lists over one home folder, linked as the app links them at launch:
// a big film that the home search and the map show, and a log that the map and the
// system cleanup show.
struct Lists {
    test::CleanerHome home;
    DiskCleaner cleaner{[this] {
        DiskCleaner::Services s = home.services();
        s.queues = test::immediateQueues();
        return s;
    }()};
    test::ScannerRig mapRig;
    std::unique_ptr<DiskMapScanner> map;
    test::SystemCleanerRig systemRig;
    std::unique_ptr<SystemCleaner> system;
    QString film, log;

    Lists() {
        film = home.item("Movies/film.mov", 320'000'000);
        log = home.file("Library/Logs/app.log");
        cleaner.findBigFiles(300'000'000);

        mapRig.home = home.path();
        for (const QString& file : {film, log}) {
            // Each folder from "/" down lists the next piece once.
            QString folder = "/";
            const QStringList pieces = file.split(u'/', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const bool last = i == pieces.size() - 1;
                QList<FolderReader::Entry>& entries = mapRig.folders.folders[folder];
                const bool listed = std::any_of(entries.cbegin(), entries.cend(),
                                                [&](const FolderReader::Entry& e) { return e.name == pieces[i]; });
                if (!listed) entries << (last ? FakeFolderReader::file(pieces[i], 1000) : FakeFolderReader::folder(pieces[i]));
                folder = QDir::cleanPath(folder + "/" + pieces[i]);
            }
        }
        map = mapRig.make(nullptr, [](const MapNode::Ptr&, const ScanTarget&, bool, const DiskAdvisor::Context&) {
            return DiskMapScanner::Advice{};
        });
        map->startScan();
        mapRig.held.drain();

        systemRig.platform.fixtureRoots.logs = home.path("Library/Logs");
        systemRig.age(log, 30 * 86400.0);
        systemRig.runStepsInShell();
        system = std::make_unique<SystemCleaner>(systemRig.services(&cleaner));
        system->scan();

        shareTrashMoves(cleaner, *map, *system);
    }
    void trashFromMap(const QString& path) {
        map->collect(test::nodeAt(map->root(), path));
        map->trashCollected();
        mapRig.held.drain();
    }
    // Where each list still shows the two files.
    QStringList shown() const {
        QStringList out;
        for (const BigFile& f : cleaner.bigFiles()) out << "big files: " + QFileInfo(f.url).fileName();
        for (const QString& path : {film, log})
            if (test::nodeAt(map->root(), path)) out << "map: " + QFileInfo(path).fileName();
        for (const SystemCleaner::Item& item : system->items())
            for (const QString& path : item.files) out << "system cleanup: " + QFileInfo(path).fileName();
        return out;
    }
};

} // namespace

// A move from any list reaches all the others, and only what moved leaves them.
TEST(TrashMoves, AMoveFromAnyListReachesTheOthers) {
    const struct {
        const char* how;
        std::function<void(Lists&)> move;
        QStringList shown;
    } cases[] = {
        {"the film by its big-file row", [](Lists& l) { l.cleaner.trashBigFile(l.cleaner.bigFiles()[0]); },
         {"map: app.log", "system cleanup: app.log"}},
        {"the film from the map", [](Lists& l) { l.trashFromMap(l.film); }, {"map: app.log", "system cleanup: app.log"}},
        {"the log from the map", [](Lists& l) { l.trashFromMap(l.log); }, {"big files: film.mov", "map: film.mov"}},
        {"the log by the system cleanup",
         [](Lists& l) {
             l.system->setSelected("syslogs", true);
             l.system->clean();
             l.mapRig.held.drain();
         },
         // The fake's steps leave the file where it was, so the cleanup's own scan finds it again.
         {"big files: film.mov", "map: film.mov", "system cleanup: app.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Lists lists;
        ASSERT_EQ(lists.shown(), QStringList({"big files: film.mov", "map: film.mov", "map: app.log",
                                              "system cleanup: app.log"}));
        c.move(lists);
        EXPECT_EQ(lists.shown(), c.shown);
    }
}
