/*
 * Runs the Disk tab's real QML over a made-up home folder and checks what it shows and what its
 * clicks do. DiskTab builds the cleaner, scanner and speed tester on fakes, and their background
 * work waits in held queues until a test drains them. A step therefore usually goes: act, read the
 * state while work is pending, call finish(), call settleFrame(), then look items up by object
 * name or text. Results come back through the fakes, such as the paths moved to the Trash or the
 * reveals asked for. RealTrash swaps the fake Trash for one on disk, for the test in which another
 * program changes it.
 */
#include "ViewHarness.h"
#include "ViewLooks.h"
#include "disk/CleanerHome.h"
#include "disk/DiskSpeedTester.h"
#include "disk/ScannerRig.h"
#include "disk/SystemCleanerRig.h"
#include "platform/Defaults.h"
#include "platform/PathBytes.h"
#include "platform/ByteCountFormatter.h"
#include "platform/linux/FreedesktopTrash.h"
#include "support/FakeBlockDevices.h"
#include "support/FakeFileReveal.h"
#include "support/HeldQueues.h"
#include "ui/disk/DiskPanelPresenter.h"

#include <QDateTime>
#include <algorithm>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using test::visibleNamed;

// Scrolls the tab's sections until `item` is in view, then clicks it.
void clickInView(QQuickItem* item) {
    // A failed ASSERT returns from this helper alone, so the calling test records the failure and
    // carries on without the click.
    ASSERT_NE(item, nullptr);
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable")) continue;
        QQuickItem* content = up->property("contentItem").value<QQuickItem*>();
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        // How far the flickable can scroll. With content 1000 high in a view of 700 the room is
        // 300, so an item at 500 wants 480 and gets 300. Content shorter than the view gives a
        // negative room, which is raised to 0 because std::clamp needs its upper bound to be no
        // less than its lower one.
        const double room = up->property("contentHeight").toDouble() - up->height();
        up->setProperty("contentY", std::clamp(y - 20, 0.0, std::max(room, 0.0)));
        break;
    }
    // Clicking comes after scrolling, since an item outside the flickable's view would not be
    // under the pointer.
    test::click(item);
}

// An item that does not exist and one that is hidden both give false. A misspelled name would thus
// satisfy an EXPECT_FALSE, so a renamed object has to be renamed in these checks too.
bool itemShown(test::ViewHarness& h, const char* name) {
    QQuickItem* item = h.findObject(QLatin1String(name));
    return item && item->isVisible();
}

// The right edge of a shown item, in the coordinates of the row named `row`, lies at
// that row's end.
void endsRow(test::ViewHarness& h, const char* name, const char* row) {
    // The item's right edge is mapped into the row's own coordinates, so the check holds however
    // deeply the item is nested; one pixel of rounding is allowed.
    QQuickItem* item = h.findObject(QLatin1String(name));
    QQuickItem* header = h.findObject(QLatin1String(row));
    ASSERT_TRUE(item && header && item->isVisible()) << name;
    EXPECT_NEAR(item->mapToItem(header, QPointF(item->width(), 0)).x(), header->width(), 1) << name;
}

// The Disk tab over a home folder on disk: a cache and a log to clean, an installer
// of an installed app (a leftover and a big file), a film and a photo library.
struct DiskTab : test::CleanerHome {
    // Members are destroyed in reverse order, so the objects under test, declared last, go before
    // the queues, fakes and defaults they were given pointers to. Keep new fakes above the
    // unique_ptrs.
    test::HeldQueues held;
    test::ScannerRig map;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeVolumeSource volumes;
    test::FakeBlockDevices devices;
    test::HeldQueues speedQueues;
    test::FakeFileReveal reveal;
    test::SystemCleanerRig sysRig;
    test::HeldQueues systemQueues;
    std::unique_ptr<DiskCleaner> cleaner;
    // Declared after the cleaner because it is built with a pointer to it, and is therefore
    // destroyed before it.
    std::unique_ptr<SystemCleaner> systemCleaner;
    std::unique_ptr<DiskMapScanner> scanner;
    std::unique_ptr<DiskSpeedTester> tester;
    QString dmg, film;

    DiskTab() {
        // Set before the objects are built, so whatever reads the shared defaults from here on
        // gets this test's own file.
        Defaults::setShared(&defaults);
        DiskCleaner::Services s = services();
        // Replaces the queues from services() with the held ones, which is what lets finish()
        // decide when a scan lands.
        s.queues = held.queues();
        cleaner = std::make_unique<DiskCleaner>(s);
        scanner = map.make();
        systemCleaner = std::make_unique<SystemCleaner>(sysRig.services(cleaner.get(), systemQueues.queues()));
        DiskSpeedTester::Services t;
        t.volumes = &volumes;
        t.devices = &devices;
        t.clock = &clock;
        t.defaults = &defaults;
        t.queues = speedQueues.queues();
        // Delayed work is dropped, so the speed tester's automatic run, which it schedules through
        // this hook, never starts in these tests.
        t.queues.after = [](double, QObject*, std::function<void()>) {};
        t.cachesFolder = path(".cache");
        tester = std::make_unique<DiskSpeedTester>(std::move(t));

        item("Library/Caches/com.example.app/blob", 2'000'000);
        item("Library/Logs/app.log", 300'000);
        // The installed app shares its name with Acme.dmg below, which is what makes that
        // installer a leftover.
        QDir().mkpath(apps.bundles[0] + "/Acme.app");
        // The sizes fix the order of the big files, largest first: the library at 500 MB, this
        // installer at 400 MB, the film at 320 MB. Tests pick rows by index, so a changed size can
        // move a click to another row.
        dmg = item("Downloads/Acme.dmg", 400'000'000);
        film = item("Movies/film.mov", 320'000'000);
        // The library folder gets an entry of its own, while its bytes are those of the file
        // inside it. The list then shows one row for the library.
        files.entries[path("Pictures/P.photoslibrary")] = {true, 0, true};
        item("Pictures/P.photoslibrary/db", 500'000'000);
        trash.size = 42'000'000;
        files.others = test::FakeFileFacts::file(1'000'000);
    }
    // The shared pointer refers to a member, so it is cleared before that member is destroyed.
    ~DiskTab() { Defaults::setShared(nullptr); }

    // The view gets plain pointers to objects that the fixture owns, so the fixture must outlive
    // the harness: declare the DiskTab before the ViewHarness. The result is null when the QML did
    // not load.
    QQuickItem* load(test::ViewHarness& h, bool geek) {
        return h.load(QStringLiteral("disk/DiskPanel.qml"),
                      {{"cleaner", QVariant::fromValue<QObject*>(cleaner.get())},
                       {"scanner", QVariant::fromValue<QObject*>(scanner.get())},
                       {"tester", QVariant::fromValue<QObject*>(tester.get())},
                       {"systemCleaner", QVariant::fromValue<QObject*>(systemCleaner.get())},
                       {"geek", geek}},
                      QSize(420, 1700));
    }
    // Fetching the presenter also installs the fake file reveal. Call this before clicking a
    // reveal button, or the click would not reach the fake.
    DiskPanelPresenter* presenter(test::ViewHarness& h) {
        auto* p = qobject_cast<DiskPanelPresenter*>(h.root()->property("presenter").value<QObject*>());
        p->setFileReveal(reveal);
        return p;
    }
    // Drains the cleaner's queues only; the disk map and speed card keep theirs.
    void finish() { held.drain(); }
    // The Geek-mode tab with its big files found and drawn; none when it did not load.
    QQuickItem* loadWithBigFiles(test::ViewHarness& h) {
        QQuickItem* panel = load(h, true);
        if (!panel) return nullptr;
        // Called for its side effect, the fake reveal; the returned pointer is not needed.
        presenter(h);
        // The search is started directly instead of through the Find button. Loading the panel has
        // already queued its own scans, so the one drain below finishes those and the search
        // together.
        cleaner->findBigFiles(DiskPanelPresenter::bigFileMinimum);
        finish();
        test::settleFrame(h);
        return panel;
    }
};

// A free-space history losing 1 GiB a day over the last three weeks.
void seedShrinkingDisk(Defaults& defaults) {
    // Samples are pairs of a time in seconds and the free space, oldest first: 100 twenty days
    // ago, then 95, 90, 85 and 80 now. The 86400 turns days into seconds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVariantList samples;
    for (int day = 20; day >= 0; day -= 5) samples << QVariant(QVariantList{now - day * 86400, 100.0 - (20 - day)});
    defaults.setValue("diskFreeHistory", samples);
}

} // namespace

// Each look without Geek mode gets a fresh fixture, because the ticks and open confirmations of
// one pass would otherwise leak into the next. The pass goes through the pending first scan, the
// finished scan, both confirmations open, and both cancelled.
TEST(DiskPanelView, SimpleModeFromMeasuringToConfirmations) {
    for (const test::Look& look : test::kLooks) {
        if (look.geek) continue;
        DiskTab f;
        // The history has to be in the defaults before the panel loads, so that the forecast is
        // there in the first frame.
        seedShrinkingDisk(f.defaults);
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        QQuickItem* panel = f.load(h, false);
        ASSERT_NE(panel, nullptr) << h.warnings().join('\n').toStdString();
        test::settleFrame(h);
        // settleFrame() lets the view draw but leaves the held queues alone, so the scans started
        // by the load are still waiting here.
        EXPECT_TRUE(f.cleaner->isScanning() && f.cleaner->isMeasuring()) << "nothing yet: both start on appearing";
        EXPECT_NE(h.findText("Measuring what's using the space…"), nullptr);
        EXPECT_TRUE(itemShown(h, "diskForecast"));
        // No routine to show: its slot takes no room, so the disk map opens the list.
        EXPECT_FALSE(itemShown(h, "routineSlot"));
        QQuickItem* mapCard = h.findObject(QStringLiteral("diskMapColumn"));
        ASSERT_NE(mapCard, nullptr);
        // A y position is relative to the parent, so the loop climbs from the map to the ancestor
        // that sits directly in the same stack as the routine slot. That ancestor at y 0 shows
        // that the hidden slot leaves neither height nor spacing behind.
        QQuickItem* stack = h.findObject(QStringLiteral("routineSlot"))->parentItem();
        while (mapCard->parentItem() != stack) mapCard = mapCard->parentItem();
        EXPECT_EQ(mapCard->y(), 0);
        EXPECT_FALSE(itemShown(h, "cleanupNothing")) << "only the spinner while the first scan runs";
        endsRow(h, "cleanupSpinner", "cleanupHeader");
        EXPECT_FALSE(itemShown(h, "bigFilesSlot")) << "Geek only";
        EXPECT_FALSE(itemShown(h, "speedSlot"));
        EXPECT_FALSE(itemShown(h, "systemSlot"));
        EXPECT_NE(h.findText("Empty it to free the space"), nullptr) << "the Trash not measured yet";
        h.screenshot("DiskPanel-measuring" + look.suffix());

        f.finish();
        test::settleFrame(h);
        // The number of kinds is read from the cleaner instead of being written down, so the test
        // does not depend on how it groups the files.
        const int kinds = f.cleaner->categories().size();
        ASSERT_GE(kinds, 1);
        // A finished scan ticks nothing by itself, hence 0 kinds and a disabled button although
        // categories were found.
        EXPECT_NE(h.findText("0 kinds of leftovers · Zero KB"), nullptr);
        EXPECT_FALSE(h.findObject("cleanupButton")->isEnabled());
        EXPECT_NE(h.findText("42 MB waiting to be freed"), nullptr);
        EXPECT_TRUE(visibleNamed(panel, "categoryRow").isEmpty()) << "no checkboxes in Simple mode";

        // Ticks set elsewhere (Geek mode) show in the line and the button.
        for (const CleanupCategory& c : f.cleaner->categories()) f.cleaner->setSelected(c.id, true);
        test::settleFrame(h);
        // The amount is cut out of the button's own title: "Free up 3 MB" gives "3 MB". The line
        // and the question below must then name the same amount, without a figure fixed here. This
        // relies on the Simple mode wording of the title.
        const QString bytes = h.findObject("cleanupButton")->property("text").toString().mid(QString("Free up ").size());
        EXPECT_NE(h.findText(QString::number(kinds) + " kinds of leftovers · " + bytes), nullptr);
        clickInView(h.findObject("cleanupButton"));
        test::settleFrame(h);
        EXPECT_TRUE(itemShown(h, "cleanupConfirm"));
        EXPECT_FALSE(itemShown(h, "cleanupButton"));
        EXPECT_NE(h.findText("You're about to move to the Trash:"), nullptr);
        EXPECT_NE(h.findText("Move " + bytes + " to the Trash?"), nullptr);
        // The list follows the ticks while it shows.
        DiskPanelPresenter* p = f.presenter(h);
        EXPECT_EQ(p->confirmLines().size(), kinds);
        EXPECT_NE(h.findText(p->confirmLines()[0]), nullptr);
        // Unticked, then ticked again: the list must lose a line while the confirmation stays
        // open, and the later steps need the full selection back.
        f.cleaner->setSelected(f.cleaner->categories()[0].id, false);
        test::settleFrame(h);
        EXPECT_EQ(p->confirmLines().size(), kinds - 1);
        f.cleaner->setSelected(f.cleaner->categories()[0].id, true);
        test::settleFrame(h);

        // The Trash warning is opened while the cleanup confirmation still shows. The two do not
        // exclude each other, and one picture then holds both filled buttons for the contrast
        // check.
        clickInView(h.findObject("emptyTrash"));
        test::settleFrame(h);
        EXPECT_TRUE(itemShown(h, "trashWarning"));
        EXPECT_FALSE(itemShown(h, "emptyTrash"));
        // The harness returns where it saved the picture, and the image is loaded back so that
        // contrast is measured on drawn pixels, not on colour values in the QML.
        const QImage confirming(h.screenshot("DiskPanel-confirming" + look.suffix()));
        // The filled buttons' titles read on their fills: the orange, light in the dark
        // scheme, and the red.
        for (const char* name : {"cleanupMove", "trashEmpty"}) {
            // The button's contentItem is its title; its rectangle is mapped to the scene to find
            // the same area in the picture. A ratio of 3 is the least accepted.
            QQuickItem* title = h.findObject(name)->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(title, nullptr) << name;
            EXPECT_GE(test::drawnContrast(confirming, title->mapRectToScene(title->boundingRect())), 3) << name;
        }

        clickInView(h.findObject("trashCancel"));
        clickInView(h.findObject("cleanupCancel"));
        test::settleFrame(h);
        EXPECT_FALSE(itemShown(h, "trashWarning"));
        EXPECT_TRUE(itemShown(h, "emptyTrash"));
        EXPECT_TRUE(itemShown(h, "cleanupButton"));
        EXPECT_TRUE(f.trash.moved.isEmpty());
        EXPECT_EQ(f.cleaner->message(), std::nullopt) << "Cancel changes nothing";
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// Follows the one path on which the Trash really is emptied, in two drains: the first brings its
// size from the first scan, the second runs the emptying.
TEST(DiskPanelView, TheTrashCardEmptiesAfterItsConfirmation) {
    DiskTab f;
    test::ViewHarness h;
    ASSERT_NE(f.load(h, false), nullptr);
    f.finish();
    test::settleFrame(h);
    clickInView(h.findObject("emptyTrash"));
    test::settleFrame(h);
    clickInView(h.findObject("trashEmpty"));
    test::settleFrame(h);
    // The warning closes on the click itself, while the emptying still waits in the held queue.
    EXPECT_FALSE(itemShown(h, "trashWarning"));
    f.finish();
    test::settleFrame(h);
    EXPECT_EQ(f.trash.emptied, 1);
    EXPECT_EQ(f.cleaner->message(), QStringLiteral("Trash emptied."));
    EXPECT_NE(h.findText("Trash emptied."), nullptr) << "the tab's message line";
    EXPECT_NE(h.findText("Zero KB waiting to be freed"), nullptr);
    EXPECT_FALSE(h.findObject("emptyTrash")->isEnabled()) << "known and 0";
}

// The user's Trash on disk: the home Trash of the tab's home folder, which other
// programs change behind the app's back.
struct RealTrash {
    // The old XDG_DATA_HOME is read in the initializer list, before the body overwrites it; the
    // destructor needs it. The mount table is a path where this test writes nothing.
    explicit RealTrash(test::CleanerHome& home)
        : data_(home.path(".local/share")), old_(qgetenv("XDG_DATA_HOME")),
          trash(FileFacts::system(), home.dir.file("no-mount-table")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_));
    }
    // Other tests in the same process see the environment, so the old value goes back. A variable
    // that was not set comes back empty, which the XDG rules treat as not set.
    ~RealTrash() { qputenv("XDG_DATA_HOME", old_); }
    // What a file manager does: moves a file of `bytes` into the Trash.
    void put(test::CleanerHome& home, const QString& name, int bytes) {
        // The file is really written and then moved by the same FreedesktopTrash object the
        // cleaner is given, so both see one Trash.
        const QString file = home.dir.write("home/Documents/" + name, QByteArray(bytes, 'x'));
        ASSERT_TRUE(trash.moveToTrash(file));
    }
    // What another program does: empties the Trash folder.
    void emptyBehindTheAppsBack() {
        // A freedesktop Trash keeps the file in "files" and its record in "info", so both are
        // cleared. QFile::remove does not delete folders, so this works for the plain files that
        // put() makes and would fail on a trashed directory.
        for (const char* part : {"files", "info"}) {
            QDir folder(data_ + "/Trash/" + part);
            for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                ASSERT_TRUE(QFile::remove(folder.filePath(name)));
        }
    }
    // A failed measurement gives -1, so a check for a size above 0 fails for it as it does for an
    // empty Trash.
    std::int64_t size() const { return trash.measure().value_or(-1); }

private:
    QString data_;
    QByteArray old_;

public:
    FreedesktopTrash trash;
};

// The Trash card follows the Trash as it is whenever it shows: when the window comes
// back after another program emptied the Trash, and when Empty finds nothing there.
TEST(DiskPanelView, TheTrashCardFollowsTheTrashAsItIs) {
    DiskTab f;
    RealTrash real(f);
    // Trashed before the panel loads, so the first scan already finds it.
    real.put(f, "old.bin", 300'000);
    DiskCleaner::Services s = f.services();
    s.trash = &real.trash;
    s.queues = f.held.queues();
    // The cleaner is replaced before load(), which hands the view its pointer. It shares the
    // fixture's held queues, so finish() drives this one as well.
    f.cleaner = std::make_unique<DiskCleaner>(s);
    test::ViewHarness h;
    ASSERT_NE(f.load(h, false), nullptr);
    f.finish();
    test::settleFrame(h);
    ASSERT_GT(real.size(), 0);
    // The expected text is built from the measured size, not from the 300,000 bytes written, so it
    // stays right if the Trash counts more than the file's content.
    const QString full = byteCountText(real.size()) + " waiting to be freed";
    ASSERT_NE(h.findText(full), nullptr);

    // Another program empties the Trash while the window is away.
    real.emptyBehindTheAppsBack();
    QQuickWindow* window = h.root()->window();
    // Hiding and showing the window makes the card appear again, which starts a new measurement;
    // finish() then lets it land. Without the drain the old size would still show.
    window->hide();
    window->show();
    f.finish();
    test::settleFrame(h);
    EXPECT_NE(h.findText("Zero KB waiting to be freed"), nullptr) << "the card shown again";
    EXPECT_EQ(h.findText(full), nullptr);
    EXPECT_FALSE(h.findObject("emptyTrash")->isEnabled()) << "nothing to empty";

    // Something lands in the Trash again, and goes while the confirmation shows.
    real.put(f, "again.bin", 300'000);
    window->hide();
    window->show();
    f.finish();
    test::settleFrame(h);
    ASSERT_TRUE(h.findObject("emptyTrash")->isEnabled());
    clickInView(h.findObject("emptyTrash"));
    // Lets whatever opening the confirmation started finish first, so the view still believes the
    // Trash is full when the files vanish on the next line.
    f.finish();
    test::settleFrame(h);
    real.emptyBehindTheAppsBack();
    clickInView(h.findObject("trashEmpty"));
    f.finish();
    test::settleFrame(h);
    EXPECT_EQ(f.cleaner->message(), QStringLiteral("The Trash is already empty.")) << "not “Trash emptied.”";
    EXPECT_NE(h.findText("The Trash is already empty."), nullptr);
    EXPECT_NE(h.findText("Zero KB waiting to be freed"), nullptr);
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

// The Geek counterpart of the Simple mode pass, again with a fresh fixture for each look. It
// covers the category rows, the search, the single pending file, and a leftover that is unticked
// during its own confirmation.
TEST(DiskPanelView, GeekModeBigFilesPendingFileAndLeftovers) {
    for (const test::Look& look : test::kLooks) {
        if (!look.geek) continue;
        DiskTab f;
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        QQuickItem* panel = f.load(h, true);
        ASSERT_NE(panel, nullptr) << h.warnings().join('\n').toStdString();
        DiskPanelPresenter* p = f.presenter(h);
        f.finish();
        test::settleFrame(h);
        EXPECT_TRUE(itemShown(h, "speedSlot"));
        EXPECT_TRUE(itemShown(h, "systemSlot"));
        ASSERT_GE(f.cleaner->categories().size(), 1);
        EXPECT_EQ(visibleNamed(panel, "categoryRow").size(), f.cleaner->categories().size());
        EXPECT_TRUE(itemShown(h, "bigFilesCaption"));
        EXPECT_EQ(h.findObject("bigFilesFind")->property("text").toString(), "Find");

        // A category's eye shows its files.
        p->revealCategory(f.cleaner->categories()[0].id);
        // One request carrying the whole list of the category's files, not one request per file.
        ASSERT_EQ(f.reveal.requests.size(), 1);
        EXPECT_EQ(f.reveal.requests[0], f.cleaner->categories()[0].items);

        clickInView(h.findObject("bigFilesFind"));
        // The search has started but is held, so the running counter can be seen in place of the
        // button.
        EXPECT_TRUE(f.cleaner->isFindingBigFiles());
        test::settleFrame(h);
        EXPECT_TRUE(itemShown(h, "bigFilesChecked"));
        EXPECT_FALSE(itemShown(h, "bigFilesFind"));
        endsRow(h, "bigFilesChecked", "bigFilesHeader");
        f.finish();
        test::settleFrame(h);
        EXPECT_EQ(h.findObject("bigFilesFind")->property("text").toString(), "Search again");
        EXPECT_FALSE(itemShown(h, "bigFilesCaption"));
        EXPECT_NE(h.findText("~/Pictures – manage it in its app"), nullptr);
        EXPECT_NE(h.findText("~/Movies"), nullptr);
        EXPECT_EQ(visibleNamed(panel, "bigFileOpen").size(), 1) << "the library offers only Open";

        // One pending file at a time, keyed by its URL.
        QList<QQuickItem*> moves = visibleNamed(panel, "bigFileMoveToTrash");
        // The installer and the film; the library, which offers only Open, has no such button.
        ASSERT_EQ(moves.size(), 2);
        clickInView(moves[0]);
        test::settleFrame(h);
        EXPECT_EQ(visibleNamed(panel, "bigFileTrash").size(), 1);
        // Looked up afresh because the first row now shows Trash in place of this button. Index 0
        // is therefore the second row, and clicking it makes that file pending and returns the
        // first row to normal.
        clickInView(visibleNamed(panel, "bigFileMoveToTrash")[0]);
        test::settleFrame(h);
        EXPECT_EQ(visibleNamed(panel, "bigFileTrash").size(), 1) << "the second row takes over";
        EXPECT_EQ(visibleNamed(panel, "bigFileMoveToTrash").size(), 1);

        // The leftover: ticked, then the move confirmation.
        EXPECT_FALSE(h.findObject("leftoversMove")->isEnabled());
        // value(0) gives null for an empty list, so a missing row fails the assertion in
        // clickInView instead of reading past the end.
        clickInView(visibleNamed(panel, "leftoverTick").value(0));
        test::settleFrame(h);
        EXPECT_TRUE(h.findObject("leftoversMove")->isEnabled());
        clickInView(h.findObject("leftoversMove"));
        test::settleFrame(h);
        EXPECT_TRUE(itemShown(h, "leftoversConfirm"));
        h.screenshot("DiskPanel-bigfiles" + look.suffix());

        clickInView(visibleNamed(panel, "bigFileKeep").value(0));
        test::settleFrame(h);
        EXPECT_TRUE(visibleNamed(panel, "bigFileTrash").isEmpty()) << "Keep it clears the pending file";
        // The second click on the same tick clears it while the confirmation is open, so the Move
        // below has nothing to move and must merely close.
        clickInView(visibleNamed(panel, "leftoverTick").value(0));
        test::settleFrame(h);
        EXPECT_TRUE(h.findObject("leftoversConfirmMove")->isEnabled()) << "the confirming Move is never disabled";
        clickInView(h.findObject("leftoversConfirmMove"));
        test::settleFrame(h);
        EXPECT_FALSE(itemShown(h, "leftoversConfirm"));
        EXPECT_TRUE(f.trash.moved.isEmpty()) << "nothing ticked: nothing moved";
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// The pending file is kept as a URL on the panel, not as a row, so it has to survive a search that
// lists the files anew.
TEST(DiskPanelView, ThePendingFileComesBackWithItsUrl) {
    DiskTab f;
    test::ViewHarness h;
    QQuickItem* panel = f.load(h, true);
    ASSERT_NE(panel, nullptr);
    f.cleaner->findBigFiles(DiskPanelPresenter::bigFileMinimum);
    f.finish();
    test::settleFrame(h);
    // Set directly instead of by a click, then the search runs again; the film's row must pick the
    // value up from the new list.
    panel->setProperty("pendingFile", f.film);
    f.cleaner->findBigFiles(DiskPanelPresenter::bigFileMinimum);
    f.finish();
    test::settleFrame(h);
    EXPECT_EQ(visibleNamed(panel, "bigFileTrash").size(), 1) << "the same URL listed again confirms again";
    clickInView(visibleNamed(panel, "bigFileTrash").value(0));
    test::settleFrame(h);
    // No finish() comes between the click and this check: the move does not wait in the held
    // queues. The pending file is cleared along with it.
    EXPECT_EQ(f.trash.moved, QStringList{f.film});
    EXPECT_EQ(panel->property("pendingFile").toString(), "");
}

// No file manager to show a file in: the button clicked says so, and only that one;
// a click that shows the file takes the sentence away.
TEST(DiskPanelView, ARevealThatShowedNothingSaysSoAtTheButton) {
    DiskTab f;
    test::ViewHarness h;
    QQuickItem* panel = f.loadWithBigFiles(h);
    ASSERT_NE(panel, nullptr);
    const QString said = QStringLiteral("Couldn't open the file manager to show it.");
    // Two buttons, for the installer and the film; the library has none.
    const QList<QQuickItem*> reveals = visibleNamed(panel, "bigFileReveal");
    ASSERT_EQ(reveals.size(), 2);
    f.reveal.fails = true;
    clickInView(reveals.value(1));
    test::settleFrame(h);
    ASSERT_EQ(f.reveal.requests.size(), 1);
    EXPECT_NE(h.findTextInWindow(said), nullptr);
    EXPECT_EQ(reveals[1]->property("failure").toString(), said);
    EXPECT_EQ(reveals[0]->property("failure").toString(), QString());
    h.screenshot(QStringLiteral("DiskPanel-reveal-failed"));
    f.reveal.fails = false;
    // The click that works is on the other row, so a success there must also clear the sentence
    // left at the first button.
    clickInView(reveals.value(0));
    test::settleFrame(h);
    EXPECT_EQ(f.reveal.requests.size(), 2);
    EXPECT_EQ(h.findTextInWindow(said), nullptr);
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

// A name from an old archive, in Latin-1: the row shows it, and reveal and the move
// to the Trash get the path of its own bytes back from the view.
TEST(DiskPanelView, ABigFileNamedInBytesThatAreNotUtf8IsRevealedAndMovedByThem) {
    DiskTab f;
    // The byte e9 opens a three-byte sequence in UTF-8, but a plain "t" follows, so the name is
    // not valid UTF-8. The escape ends at that "t", as it is no hex digit.
    const QString name = pathFromBytes("f\xe9te.mov");
    const QString named = f.path("Movies/") + name;
    // 330 MB puts this file between the installer at 400 MB and the film at 320 MB, which makes it
    // index 1 among the rows with buttons. It is added before the search starts.
    f.files.entries[named] = test::FakeFileFacts::file(330'000'000);
    test::ViewHarness h;
    QQuickItem* panel = f.loadWithBigFiles(h);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(h.findText(name), nullptr);

    // Largest first: the library (no reveal, no move), the installer, then this file.
    clickInView(visibleNamed(panel, "bigFileReveal").value(1));
    // value(0) gives an empty list when no reveal arrived, so the test fails on the comparison
    // instead of crashing.
    EXPECT_EQ(f.reveal.requests.value(0), QStringList{named});
    clickInView(visibleNamed(panel, "bigFileMoveToTrash").value(1));
    test::settleFrame(h);
    // Index 0 now, because just the pending row shows this button.
    clickInView(visibleNamed(panel, "bigFileTrash").value(0));
    test::settleFrame(h);
    EXPECT_EQ(f.trash.moved, QStringList{named});
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}
