#include "ViewHarness.h"
#include "ViewLooks.h"
#include "disk/ScannerRig.h"
#include "disk/StorageSlice.h"
#include "support/WaitUntil.h"
#include "ui/disk/MapNodeRef.h"
#include "ui/disk/SunburstItem.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeFolderReader;

namespace {

// A disk of the usual shape, a few hundred entries, deep enough for three rings.
void layOutDisk(FakeFolderReader& folders) {
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto files = [&](const QString& folder, int count, std::int64_t scale) {
        for (int i = 0; i < count; ++i)
            folders.folders[folder] << FakeFolderReader::file(QStringLiteral("file%1.dat").arg(i),
                                                              scale / 4 + std::int64_t(next() % 1000) * scale / 1000);
    };
    struct Top {
        const char* name;
        std::int64_t bytes;
        QStringList subfolders;
    };
    const Top top[] = {
        {"home", 60'000'000'000, {"al", "shared", "guest"}},
        {"usr", 18'000'000'000, {"lib", "share", "bin", "local", "include"}},
        {"var", 9'000'000'000, {"lib", "cache", "log", "tmp"}},
        {"opt", 6'000'000'000, {"google", "zoom", "cuda"}},
        {"snap", 4'000'000'000, {"firefox", "core22", "gnome-42-2204"}},
        {"boot", 800'000'000, {"grub", "efi"}},
    };
    for (const Top& t : top) {
        const QString path = QStringLiteral("/") + QLatin1String(t.name);
        folders.folders["/"] << FakeFolderReader::folder(QLatin1String(t.name));
        for (int i = 0; i < t.subfolders.size(); ++i) {
            const QString& sub = t.subfolders[i];
            folders.folders[path] << FakeFolderReader::folder(sub);
            for (int j = 0; j < 3; ++j) {
                const QString inner = QStringLiteral("%1 %2").arg(sub).arg(j + 1);
                folders.folders[path + u'/' + sub] << FakeFolderReader::folder(inner);
                files(path + u'/' + sub + u'/' + inner, 5, t.bytes / (12 << (i + j)));
            }
            files(path + u'/' + sub, 4, t.bytes / (40 << i));
        }
        files(path, 3, t.bytes / 60);
    }
    files(QStringLiteral("/"), 2, 300'000'000);
}

struct DiskMapViews : ::testing::Test, test::ScannerRig {
    std::unique_ptr<DiskMapScanner> scanner;

    DiskMapViews() {
        layOutDisk(folders);
        volumes.capacities["/"] = {500'000'000'000, 300'000'000'000, 312'000'000'000, 200'000'000'000};
        // A second drive, so Geek mode lists the targets.
        VolumeSource::Volume data;
        data.path = QStringLiteral("/mnt/data");
        data.name = QStringLiteral("Data");
        data.capacity = VolumeSource::Capacity{2'000'000'000'000, 1'400'000'000'000, 1'400'000'000'000, 600'000'000'000};
        data.isInternal = true;
        volumes.shown << data;
        scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
    }
    void scanHome() {
        scanner->setSelectedTargetID(QStringLiteral("/"));
        scanner->startScan();
        held.drain();
    }
};

using test::kLooks;
using test::Look;
using test::settleFrame;

} // namespace

// Before the first scan, during it, finished with a ring-0 wedge hovered, and two
// levels down, in both modes and appearances.
TEST_F(DiskMapViews, CardPhasesInBothModesAndAppearances) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.suffix().toStdString());
        scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
        test::ViewHarness::setDark(look.dark);
        test::ViewHarness h;
        QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                                  {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", look.geek}},
                                  QSize(400, 560));
        ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
        held.drain();  // the targets and the purgeable figure the card asked for on screen
        settleFrame(h);
        EXPECT_NE(h.findText(look.geek ? "Disk map" : "Find space"), nullptr);
        EXPECT_NE(h.findText(look.geek ? "Scan to map what's using space. Click a ring to open it, the middle to go back."
                                       : "Scan to find space you can get back."),
                  nullptr);
        EXPECT_NE(h.findText("Scan Home"), nullptr);
        EXPECT_EQ(h.findText("Purgeable") != nullptr, look.geek);
        EXPECT_EQ(h.findText("1.4 TB free") != nullptr, look.geek) << "the target rows";
        h.screenshot("DiskMapSection-before" + look.suffix());

        // The card's button starts the scan; the scan stays held while we look.
        QMetaObject::invokeMethod(card->property("presenter").value<QObject*>(), "scanOrStop");
        settleFrame(h);
        EXPECT_NE(h.findText("Stop scanning"), nullptr);
        EXPECT_NE(h.findText(QStringLiteral("Scanning… 0 files")), nullptr);
        EXPECT_EQ(h.findText("Scan to find space you can get back."), nullptr);
        h.screenshot("DiskMapSection-scanning" + look.suffix());

        held.drain();
        settleFrame(h);
        EXPECT_NE(h.findText("Rescan Home"), nullptr);
        auto* chart = qobject_cast<SunburstItem*>(h.findObject("sunburstChart"));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->isVisible(), look.geek) << "Simple mode shows no map";
        if (look.geek) {
            ASSERT_GT(chart->segments().size(), 50u);
            EXPECT_EQ(h.findText("Hidden space") != nullptr, true);
            // Hover the middle of the first ring-0 wedge: the card holds it, the tooltip names it.
            const SunburstSegment first = chart->segments().front();
            const SunburstGeometry g = SunburstGeometry::of(chart->size());
            const QPointF local = sunburstPoint(g.centre, (first.start + first.end) / 2, (g.inner(0) + g.outer(0)) / 2);
            const QPoint scene = chart->mapToScene(local).toPoint();
            QTest::mouseMove(card->window(), scene - QPoint(1, 1));
            QTest::mouseMove(card->window(), scene);
            EXPECT_TRUE(test::waitUntil([&] { return MapNodeRef::unwrap(card->property("hovered")) == first.node; }));
            const QString tip = first.node->name + QStringLiteral(" – ");
            EXPECT_TRUE(test::waitUntil([&] {
                return chart->pointerTip().startsWith(tip) && h.findTextInWindow(chart->pointerTip()) != nullptr;
            }));
            EXPECT_EQ(chart->property("centreName").toString(), first.node->name);
        }
        h.screenshot("DiskMapSection-finished" + look.suffix());
        if (look.geek) {
            // Into the hole: the wedge that set the hover lets it go. A click on the
            // wedge opens it; a click on the centre goes back up.
            const QPoint centre = chart->mapToScene(SunburstGeometry::of(chart->size()).centre).toPoint();
            QTest::mouseMove(card->window(), centre);
            EXPECT_TRUE(test::waitUntil([&] { return !MapNodeRef::unwrap(card->property("hovered")); }));
            const SunburstSegment first = chart->segments().front();
            const SunburstGeometry g = SunburstGeometry::of(chart->size());
            const QPointF local = sunburstPoint(g.centre, (first.start + first.end) / 2, (g.inner(0) + g.outer(0)) / 2);
            QTest::mouseClick(card->window(), Qt::LeftButton, {}, chart->mapToScene(local).toPoint());
            EXPECT_EQ(scanner->current(), first.node);
            QTest::mouseClick(card->window(), Qt::LeftButton, {}, centre);
            EXPECT_EQ(scanner->current(), scanner->root());
        }

        // Two levels down: the largest folder, then its largest.
        const MapNode::Ptr top = scanner->root()->children.front();
        ASSERT_EQ(top->name, "home");
        scanner->setCurrent(top);
        scanner->setCurrent(top->children.front());
        card->setProperty("hovered", QVariant());
        QTest::mouseMove(card->window(), QPoint(2, 2));
        settleFrame(h);
        if (look.geek) {
            EXPECT_NE(h.findText("home"), nullptr) << "the back button names the parent";
            EXPECT_NE(h.findObject("diskMapHouse"), nullptr);
            EXPECT_TRUE(h.findObject("diskMapHouse")->isVisible());
        }
        h.screenshot("DiskMapSection-twolevels" + look.suffix());
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
    }
}

// A system that keeps no purgeable space (Linux) has no "Purgeable" row: before a scan
// the hidden space has nothing to show and is left out; after a scan of the startup disk
// it holds "Not in the map", whose tooltip says what that is here.
TEST_F(DiskMapViews, NoPurgeableRowWhereTheSystemKeepsNone) {
    volumes.purgeable = false;
    scanner = make(nullptr, [](auto&&...) { return DiskMapScanner::Advice{}; });
    test::ViewHarness h;
    QQuickItem* card = h.load(QStringLiteral("disk/DiskMapSection.qml"),
                              {{"scanner", QVariant::fromValue<QObject*>(scanner.get())}, {"geek", true}}, QSize(400, 560));
    ASSERT_NE(card, nullptr) << h.warnings().join('\n').toStdString();
    held.drain();
    settleFrame(h);
    EXPECT_EQ(h.findText("Purgeable"), nullptr);
    EXPECT_EQ(h.findText("Hidden space"), nullptr) << "no heading over nothing";
    scanHome();
    settleFrame(h);
    EXPECT_NE(h.findText("Hidden space"), nullptr);
    QQuickItem* notInMap = h.findText("Not in the map");
    ASSERT_NE(notInMap, nullptr);
    EXPECT_EQ(notInMap->parentItem()->property("tip").toString(),
              QStringLiteral("Used space the scan can't see: folders without access, deleted files a program still holds "
                             "open, and the file system's own records."));
    EXPECT_EQ(h.findText("Purgeable"), nullptr);
    h.screenshot("DiskMapSection-nopurgeable");
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

TEST(StorageViews, BarAndLegendInBothAppearances) {
    QVariantList slices;
    const std::pair<const char*, qint64> parts[] = {{"Apps", 30}, {"Documents", 20}, {"System", 25}};
    int slot = 0;
    for (const auto& [name, bytes] : parts)
        slices << QVariant::fromValue(StorageSlice{QLatin1String(name), QLatin1String(name), bytes * 1'000'000'000,
                                                   slot++, QStringLiteral("Help.")});
    slices << QVariant::fromValue(StorageSlice{"other", "Other", 5'000'000'000, std::nullopt, "Help."});
    for (const bool dark : {false, true}) {
        test::ViewHarness::setDark(dark);
        test::ViewHarness bar;
        QQuickItem* b = bar.load(QStringLiteral("disk/StorageBar.qml"),
                                 {{"slices", slices}, {"total", 100'000'000'000.0}}, QSize(306, 14));
        ASSERT_NE(b, nullptr) << bar.warnings().join('\n').toStdString();
        bar.screenshot(dark ? "StorageBar-dark" : "StorageBar-light");
        EXPECT_TRUE(bar.warnings().isEmpty()) << bar.warnings().join('\n').toStdString();

        test::ViewHarness legend;
        QQuickItem* l = legend.load(QStringLiteral("disk/StorageLegend.qml"),
                                    {{"slices", slices}, {"free", 20'000'000'000.0}}, QSize(320, 60));
        ASSERT_NE(l, nullptr) << legend.warnings().join('\n').toStdString();
        legend.settle();
        EXPECT_NE(legend.findText("Free"), nullptr);
        EXPECT_NE(legend.findText("20 GB"), nullptr);
        EXPECT_NE(legend.findText("Documents"), nullptr);
        legend.screenshot(dark ? "StorageLegend-dark" : "StorageLegend-light");
        EXPECT_TRUE(legend.warnings().isEmpty()) << legend.warnings().join('\n').toStdString();
    }
}
