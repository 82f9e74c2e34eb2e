/*
 * Checks the lists beside the disk map: folder rows, the collector, suggestions, file kinds and
 * growth. Most tests use a hand-built tree and hand its nodes straight to a scanner that has run
 * no scan; the suggestion test runs a real scan over fake folders, because advice belongs to a
 * scanned tree. The collected entries live in the scanner, so a change made through the presenter
 * shows in the scanner and the other way round. Rows are snapshots and have to be fetched again
 * after a change. The kinds and growth tests are plain calculations on values.
 */
#include "disk/MapTree.h"
#include "disk/ScannerRig.h"
#include "disk/StorageSlice.h"
#include "support/FakeFileReveal.h"

#include <functional>
#include "support/QtPrinters.h"
#include "ui/disk/DiskMapLists.h"
#include "ui/disk/DiskMapListsPresenter.h"
#include "ui/disk/MapNodeRef.h"
#include "ui/disk/Sunburst.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

// A home folder of twelve entries under the map's root, largest first as a scan
// leaves them, the folded node last.
struct MapLists : ::testing::Test, test::ScannerRig {
    // The rig is a base class and so is ready before this member asks it for a scanner.
    std::unique_ptr<DiskMapScanner> s = make();
    test::MapTree tree;
    MapNode::Ptr movies, tripFolder, trip, day2, clip, notes, empty, smaller;

    // Leaves the home folder with 13 children in this order: Movies, notes.txt, Empty, f0 to f8
    // and the folded node. The row tests depend on these positions, so a new entry shifts their
    // expected indexes.
    MapLists() {
        trip = tree.file("/home/al/Movies/Trip/day1.mov", 4'000'000'000);
        day2 = tree.file("/home/al/Movies/Trip/day2.mov", 1'000'000'000);
        tripFolder = test::nodeAt(tree.root, "/home/al/Movies/Trip");
        clip = tree.file("/home/al/Movies/clip.mov", 2'000'000'000);
        movies = test::nodeAt(tree.root, "/home/al/Movies");
        notes = tree.file("/home/al/notes.txt", 1'000'000'000);
        // Added before the f files to land third, inside the ten listed rows. Rows follow the
        // order of the children and are not sorted again, otherwise this folder of size 0 would
        // drop out.
        empty = tree.at("/home/al/Empty", true);
        // Each file is one byte smaller than the one before, from 100,000,000 down to 99,999,992,
        // so no two sizes tie.
        for (int i = 0; i < 9; ++i) tree.file(QStringLiteral("/home/al/f%1").arg(i), 100'000'000 - i);
        const MapNode::Ptr home = test::nodeAt(tree.root, "/home/al");
        smaller = MapNode::make("30 smaller items", std::nullopt, false, 5'000, 30);
        // The tree helper did not create this node, so it is linked in both directions by hand.
        smaller->parent = home;
        home->children.push_back(smaller);
    }
    MapNode::Ptr home() const { return test::nodeAt(tree.root, "/home/al"); }
    // Passes in the collected set and the removal rule as they stand at the moment of the call;
    // the row function itself knows nothing of the scanner.
    std::vector<FolderRow> rows(const MapNode* current) const {
        return folderRows(current, collectedSet(s->collected()), [this](const QString& p) { return s->canRemove(p); });
    }
};

} // namespace

TEST_F(MapLists, FolderRowsShowTheFirstTenInTheSunburstsColours) {
    const auto list = rows(home().get());
    ASSERT_EQ(list.size(), 10u) << "13 children, the first 10 listed";
    // Index 9 is f6 because Movies, notes.txt and Empty take the first three places: 3 + 6 = 9.
    EXPECT_EQ(list[0].node, movies);
    EXPECT_EQ(list[9].node->name, "f6");
    for (const FolderRow& r : list) EXPECT_FALSE(r.node->isSmallerItems()) << "the folded node is 13th";

    // Row i and ring-0 wedge i share a slot.
    const auto segments = sunburstSegments(*home());
    for (const SunburstSegment& seg : segments) {
        // Ring 0 holds the direct children, which are the ones that have rows. Wedges further out
        // belong to deeper folders.
        if (seg.ring != 0) continue;
        const auto it = std::find_if(list.begin(), list.end(), [&](const FolderRow& r) { return r.node == seg.node; });
        // A wedge may belong to a child past the tenth, which has no row to compare.
        if (it != list.end()) {
            EXPECT_EQ(it->slot, seg.slot) << seg.node->name.toStdString();
        }
    }
    EXPECT_EQ(list[0].slot, 0);
    EXPECT_EQ(list[0].icon, "folder");
    EXPECT_TRUE(list[0].nameEnabled);
    EXPECT_EQ(list[0].nameTip, "Open this folder in the map");
    // A file and an empty folder: the name is disabled and its tooltip is the name.
    const FolderRow& file = list[1];
    ASSERT_EQ(file.node, notes);
    EXPECT_EQ(file.icon, "doc");
    EXPECT_FALSE(file.nameEnabled);
    EXPECT_EQ(file.nameTip, "notes.txt");
    const auto emptyRow = std::find_if(list.begin(), list.end(), [&](const FolderRow& r) { return r.node == empty; });
    // Stops the test here if the row is missing, since the next lines dereference the iterator.
    ASSERT_NE(emptyRow, list.end());
    EXPECT_FALSE(emptyRow->nameEnabled);
    EXPECT_EQ(emptyRow->nameTip, "Empty");
    EXPECT_EQ(emptyRow->icon, "folder");
    // A folder directly in the home folder may not be collected.
    EXPECT_FALSE(list[0].toggleEnabled);
    // The tooltip stays the same when the button is disabled.
    EXPECT_EQ(list[0].toggleTip, "Add to the collector to remove later");
}

TEST_F(MapLists, FoldedRowOnlyWhenAmongTheFirstTen) {
    // After most entries went, the folded node comes within the first ten.
    home()->children.erase(home()->children.begin() + 3, home()->children.begin() + 12);
    // The erased positions 3 to 11 were f0 to f8, so 13 − 9 = 4 children remain and the folded
    // node is the last of them.
    const auto list = rows(home().get());
    ASSERT_EQ(list.size(), 4u);
    const FolderRow& folded = list.back();
    EXPECT_EQ(folded.node, smaller);
    EXPECT_EQ(folded.slot, std::nullopt) << "gray";
    EXPECT_EQ(folded.icon, "ellipsis.circle");
    EXPECT_FALSE(folded.nameEnabled);
    EXPECT_EQ(folded.nameTip, "30 smaller items");
    // It has no path of its own, so there is nothing to collect, reveal or preview.
    EXPECT_FALSE(folded.hasButtons);
    EXPECT_TRUE(list[0].hasButtons);
    // No current folder gives an empty list.
    EXPECT_TRUE(rows(nullptr).empty());
}

TEST_F(MapLists, CoveredThroughAnAncestorAndTakenOutOnlyAsItself) {
    // Both entries lie inside Movies and not directly in the home folder, so unlike Movies itself
    // they may be collected.
    s->collect(tripFolder);
    s->collect(clip);
    ASSERT_EQ(s->collected().size(), 2u);
    auto list = rows(movies.get());
    ASSERT_EQ(list.size(), 2u);
    for (const FolderRow& r : list) {
        EXPECT_TRUE(r.covered);
        EXPECT_EQ(r.toggleSymbol, "checkmark.circle.fill");
        EXPECT_EQ(r.toggleTip, "Take out of the collector");
        EXPECT_TRUE(r.toggleEnabled);
    }
    // A file inside a collected folder is covered; collecting it adds nothing.
    const auto set = collectedSet(s->collected());
    // The file is not in the set; it counts as covered because its parent folder is. Coverage runs
    // downwards only, so Movies is not covered although both of its children are collected.
    EXPECT_TRUE(isCovered(*trip, set));
    EXPECT_FALSE(isCovered(*movies, set));
    s->collect(trip);
    EXPECT_EQ(s->collected().size(), 2u);

    // Shares the scanner with the checks around it, so each toggle can be read straight from the
    // scanner's list.
    DiskMapListsPresenter p;
    p.setScanner(s.get());
    p.toggleCollect(MapNodeRef::wrap(trip));
    EXPECT_EQ(s->collected().size(), 2u) << "covered through its parent: nothing of its own to take out";
    p.toggleCollect(MapNodeRef::wrap(clip));
    ASSERT_EQ(s->collected().size(), 1u);
    EXPECT_EQ(s->collected().front(), tripFolder);
    // Only the Trip folder is left, with day1 and day2: 4 GB + 1 GB = 5 GB. Putting the 2 GB clip
    // back gives the 7 GB below.
    EXPECT_EQ(p.collectorSummary(), "1 item · 5 GB");
    p.toggleCollect(MapNodeRef::wrap(clip));
    EXPECT_EQ(p.collectorSummary(), "2 items · 7 GB");
    EXPECT_EQ(p.moveTitle(), "Move 7 GB to Trash");

    // Collecting the folder replaces the two entries inside it: the count falls by
    // 2 − 1, and the total counts the folder once.
    s->setCollected({trip, day2, clip});
    s->collect(tripFolder);
    // The order matters in this comparison: the clip keeps its place and the folder is added at
    // the end.
    EXPECT_EQ(s->collected(), (std::vector<MapNode::Ptr>{clip, tripFolder}));
    EXPECT_EQ(collectedBytes(s->collected()), tripFolder->size + clip->size);

    s->setCollected({tripFolder, clip});
    p.takeOut(MapNodeRef::wrap(clip));
    // The file is covered by the collected folder but is not an entry itself, so this call changes
    // nothing.
    p.takeOut(MapNodeRef::wrap(trip));
    ASSERT_EQ(s->collected().size(), 1u) << "take-out removes only the entry that is that node";
    p.clearCollector();
    EXPECT_TRUE(s->collected().empty());
}

TEST_F(MapLists, CollectorRowsAndSummaryWords) {
    // The noun is singular for exactly one item, so zero takes the plural.
    EXPECT_EQ(collectorSummary(0, 0), "0 items · Zero KB");
    EXPECT_EQ(collectorSummary(1, 1'500'000'000), "1 item · 1.5 GB");
    EXPECT_EQ(collectorSummary(2, 2'000'000), "2 items · 2 MB");
    // Collected before the presenter exists, which shows that it reads the scanner's list and not
    // only later changes.
    s->collect(clip);
    DiskMapListsPresenter p;
    p.setScanner(s.get());
    const QVariantList rows = p.collectorRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap()["name"].toString(), "clip.mov");
    EXPECT_EQ(rows[0].toMap()["sizeText"].toString(), "2 GB");
}

TEST_F(MapLists, RevealAndQuickLookGoToTheirServices) {
    // Declared before the presenter that uses it, so it is still there when the presenter is
    // destroyed.
    test::FakeFileReveal reveal;
    DiskMapListsPresenter p;
    p.setScanner(s.get());
    p.setFileReveal(reveal);
    p.reveal(MapNodeRef::wrap(clip));
    // The folded node has no path to hand over. Neither service is called for it, which is why
    // each expected list below holds just the clip.
    p.reveal(MapNodeRef::wrap(smaller));
    p.quickLook(MapNodeRef::wrap(clip));
    p.quickLook(MapNodeRef::wrap(smaller));
    EXPECT_EQ(reveal.requests, (QList<QStringList>{{"/home/al/Movies/clip.mov"}}));
    EXPECT_EQ(preview.shown, (QStringList{"/home/al/Movies/clip.mov"}));
}

// A desktop that could not show the item: the click says so, in this system's words,
// until the next click that hands an item over.
TEST_F(MapLists, ARevealOrPreviewThatShowedNothingSaysSo) {
    const QString revealFailed = QStringLiteral("Couldn't open the file manager to show it.");
    const QString previewFailed = QStringLiteral("Couldn't open a preview: no app here can show it.");
    test::FakeFileReveal reveal;
    DiskMapListsPresenter p;
    p.setScanner(s.get());
    p.setFileReveal(reveal);
    const QVariant node = MapNodeRef::wrap(clip);
    // The rows run in order on one presenter, so each click starts with the message the previous
    // one left. That is how the table shows a success of one kind clearing a failure of the other.
    const struct {
        const char* click;
        bool fails;
        std::function<void()> act;
        QString said;
    } clicks[] = {
        {"reveal", true, [&] { p.reveal(node); }, revealFailed},
        {"reveal again", false, [&] { p.reveal(node); }, QString()},
        {"preview", true, [&] { p.quickLook(node); }, previewFailed},
        {"reveal after a failed preview", false, [&] { p.reveal(node); }, QString()},
        {"reveal failing again", true, [&] { p.reveal(node); }, revealFailed},
        {"preview after a failed reveal", false, [&] { p.quickLook(node); }, QString()},
    };
    for (const auto& c : clicks) {
        // Both services get the same answer, but only the one behind the click is asked.
        reveal.fails = preview.fails = c.fails;
        c.act();
        EXPECT_EQ(p.openFailure(), c.said) << c.click;
    }
}

// The suggestion's collect button, from the state it was drawn in.
TEST_F(MapLists, ToggleSuggestionTable) {
    const MapNode::Ptr refused = movies;  // directly in the home folder
    const QString refusal = "Movies is part of macOS or a top-level folder, so it can't be removed here.";
    // Each row gives the collected entries before and after, and the message that has to remain.
    // The drawn state is a separate input because it picks the direction: true takes out, false
    // collects.
    struct Case {
        const char* what;
        std::vector<MapNode::Ptr> before;
        QList<MapNode::Ptr> nodes;
        bool collectedAsDrawn;
        std::vector<MapNode::Ptr> after;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"all covered, one through its parent: only own entries leave", {tripFolder, clip}, {trip, clip}, true,
         {tripFolder}, std::nullopt},
        {"all covered through parents: nothing changes", {tripFolder}, {trip}, true, {tripFolder}, std::nullopt},
        {"partly covered: the uncovered removable ones join", {clip}, {clip, trip, notes}, false, {clip, trip},
         "notes.txt is part of macOS or a top-level folder, so it can't be removed here."},
        {"a refused node's message is cleared by a later collected one", {}, {refused, clip}, false, {clip},
         std::nullopt},
        {"a refused node last keeps its message", {}, {clip, refused}, false, {clip}, refusal},
        {"a folder, then a file inside it", {}, {tripFolder, trip}, false, {tripFolder}, std::nullopt},
        {"no nodes: nothing", {clip}, {}, false, {clip}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One scanner serves all the rows, so each row first puts its own collected list in place.
        s->setCollected(c.before);
        // In the partly covered row the clip is already in, the trip file joins, and notes.txt is
        // refused. Being last, its refusal is the message that stays.
        toggleSuggestion(*s, c.nodes, c.collectedAsDrawn);
        EXPECT_EQ(s->collected(), c.after);
        EXPECT_EQ(s->message(), c.message);
    }
    // Asking whether all of zero nodes are covered would answer yes, so the empty case needs a
    // rule of its own.
    EXPECT_FALSE(isSuggestionCollected({}, collectedSet({clip}))) << "a suggestion without nodes is never collected";
    // Each node has to be covered, in either way: the trip file through its folder, the clip as
    // itself.
    EXPECT_TRUE(isSuggestionCollected({trip, clip}, collectedSet({tripFolder, clip})));
    EXPECT_FALSE(isSuggestionCollected({trip, notes}, collectedSet({tripFolder})));
    EXPECT_EQ(suggestionToggleSymbol(true), "checkmark.circle.fill");
    EXPECT_EQ(suggestionToggleTip(false), "Add to the collector to review");
}

TEST_F(MapLists, SuggestionRowsFromTheScanner) {
    // A scanned tree: the advice only lands on the tree it was worked out for.
    folders.folders["/"] << test::FakeFolderReader::folder("home");
    // Each level has to be listed in its parent for the scan to reach it. The files sit inside
    // Movies because entries directly in the home folder can't be collected.
    folders.folders["/home"] << test::FakeFolderReader::folder("al");
    folders.folders["/home/al"] << test::FakeFolderReader::folder("Movies");
    folders.folders["/home/al/Movies"] << test::FakeFolderReader::file("clip.mov", 2'000'000'000)
                                       << test::FakeFolderReader::file("trip.mov", 4'000'000'000);
    // Filled in by the advice callback during the scan, since the nodes they refer to don't exist
    // before it. They have to outlive the scanner's use of the callback, which captures them by
    // reference.
    DiskAdvisor::Suggestion both, bare;
    auto rig = make(nullptr, [&](const MapNode::Ptr& root, auto&&...) {
        both = {QUuid::createUuid(), "clock.arrow.circlepath", "Big files", "~/Movies", 6'000'000'000,
                {test::nodeAt(root, "/home/al/Movies/trip.mov"), test::nodeAt(root, "/home/al/Movies/clip.mov")},
                "/home/al/Movies"};
        bare = {QUuid::createUuid(), "hammer", "Developer files", "~/Library/Developer", 5'000'000'000, {},
                std::nullopt};
        return DiskMapScanner::Advice{{both, bare}, std::nullopt, {}};
    });
    rig->startScan();
    // Runs the scan and the advice; until then both suggestions are blank.
    held.drain();
    const MapNode::Ptr trip = both.nodes[0], clip = both.nodes[1];
    ASSERT_TRUE(trip && clip);
    ASSERT_EQ(rig->suggestions().size(), 2);
    test::FakeFileReveal reveal;
    DiskMapListsPresenter p;
    p.setScanner(rig.get());
    p.setFileReveal(reveal);
    EXPECT_TRUE(p.showSuggestions());
    QVariantList rows = p.suggestionRows();
    EXPECT_TRUE(rows[0].toMap()["hasReveal"].toBool());
    EXPECT_TRUE(rows[0].toMap()["hasNodes"].toBool());
    // The second suggestion has neither a path nor nodes, so its row offers neither button.
    EXPECT_FALSE(rows[1].toMap()["hasReveal"].toBool());
    EXPECT_FALSE(rows[1].toMap()["hasNodes"].toBool()) << "no collect button";
    EXPECT_EQ(rows[0].toMap()["sizeText"].toString(), "6 GB");

    // The last argument is the state the button was drawn in. Both files are then collected in the
    // order the suggestion lists them.
    p.toggleSuggestion(both.id.toString(), false);
    EXPECT_EQ(rig->collected(), (std::vector<MapNode::Ptr>{trip, clip}));
    // Fetched again because the earlier rows still describe the state before the click.
    rows = p.suggestionRows();
    EXPECT_TRUE(rows[0].toMap()["collected"].toBool());
    EXPECT_EQ(rows[0].toMap()["toggleTip"].toString(), "Take out of the collector");
    p.toggleSuggestion(bare.id.toString(), false);
    EXPECT_EQ(rig->collected().size(), 2u);
    p.toggleSuggestion(both.id.toString(), true);
    EXPECT_TRUE(rig->collected().empty());
    p.revealSuggestion(both.id.toString());
    // Without a path there is nothing to show, so the request list keeps its single entry.
    p.revealSuggestion(bare.id.toString());
    EXPECT_EQ(reveal.requests, (QList<QStringList>{{"/home/al/Movies"}}));
}

TEST(MapKinds, SlicesSharesAndDenominator) {
    // The denominator is the sum of the kinds but at least 1, so the shares can be divided even
    // when there are no kinds or all are empty.
    EXPECT_EQ(kindsDenominator({}), 1);
    EXPECT_EQ(kindsDenominator({{0, "Video", 0}, {3, "Apps", 0}}), 1) << "a sum of 0";
    EXPECT_EQ(kindsDenominator({{0, "Video", 1}}), 1);
    EXPECT_EQ(kindsDenominator({{0, "Video", 2}}), 2);

    const StorageSlice three = kindSlice({3, "Apps", 125}, 1000);
    EXPECT_EQ(three.id, "kind3");
    EXPECT_EQ(three.name, "Apps");
    EXPECT_EQ(three.bytes, 125);
    EXPECT_EQ(three.colorSlot, 3);
    EXPECT_EQ(three.help, "13% of what was scanned") << "12.5 rounds away from zero";
    // 875 of 1000 is 87.5%, which gives 88. Rounding to even would agree here but would turn the
    // 12.5 above into 12, so the two cases together pin down the rule.
    EXPECT_EQ(kindSlice({5, "Other", 875}, 1000).help, "88% of what was scanned");
    // These kinds have no slot in the palette and must report none, not a number past its end.
    EXPECT_EQ(kindSlice({6, "Models", 1}, 1000).colorSlot, std::nullopt);
    EXPECT_EQ(kindSlice({7, "Rest", 1}, 1000).colorSlot, std::nullopt);
    EXPECT_EQ(kindSlice({0, "Video", 0}, 1).help, "0% of what was scanned");
    EXPECT_EQ(kindSlice({0, "Video", 1}, 1).help, "100% of what was scanned");
}

TEST(MapGrowth, TitleAndDeltas) {
    // A fixed locale keeps the expected text the same whatever the machine's own settings are.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(abbreviatedDate(QDate(2024, 1, 5), us), "Jan 5, 2024");
    EXPECT_EQ(growthTitle(std::nullopt, us), "Grew since the last scan");
    // Noon in the system's own time zone keeps the moment well inside 5 January when it is turned
    // into a local date.
    const QDateTime noon(QDate(2024, 1, 5), QTime(12, 0), QTimeZone::systemTimeZone());
    EXPECT_EQ(growthTitle(noon, us), "Grew since Jan 5, 2024");
    // That day was a Friday, so a long German date would contain the word.
    EXPECT_FALSE(abbreviatedDate(QDate(2024, 1, 5), QLocale(QLocale::German, QLocale::Germany)).contains("Freitag"))
        << "no weekday";
    EXPECT_EQ(growthDeltaText(600'000'000), "+600 MB");
    // The sign is put in front of whatever the size text is, including zero.
    EXPECT_EQ(growthDeltaText(0), "+Zero KB");
}
