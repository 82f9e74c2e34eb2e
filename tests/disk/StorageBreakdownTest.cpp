#include "disk/CleanerHome.h"
#include "support/HeldQueues.h"
#include "platform/macos/DiskutilApfsContainers.h"
#include "support/FakeCommandRunner.h"
#include "support/Fixtures.h"
#include "support/ImmediateQueues.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Usage = DiskCleaner::ApfsUsage;

TEST(ApfsUsage, ReadsTheStartupContainerOfDiskutilsList) {
    const struct {
        const char* name;
        QByteArray output;
        std::optional<Usage> usage;
    } cases[] = {
        // The iSC container has a Preboot volume and the external one a Data volume,
        // but only the startup container has both System and Data; Preboot,
        // Recovery, VM and Update count as the system, Data does not.
        {"one startup container", test::fixture("diskutil/one-container.plist"),
         Usage{494'384'795'648, 11'213'926'400 + 7'130'669'056 + 1'070'485'504 + 3'221'245'952 + 3'055'616,
               301'251'256'320}},
        {"two macOS installations: the first listed", test::fixture("diskutil/two-systems.plist"),
         Usage{250'000'000'000, 15'000'000'000, 120'000'000'000}},
        {"no capacity ceiling", test::fixture("diskutil/no-ceiling.plist"), Usage{0, 11'213'926'400, 301'251'256'320}},
        {"garbage", "Unable to run: command not found", std::nullopt},
        {"nothing at all (no such tool)", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.usage) {
            ASSERT_FALSE(c.output.isEmpty()) << "fixture missing";
        }
        test::FakeCommandRunner runner;
        runner.defaultResult = {0, QString::fromUtf8(c.output)};
        DiskutilApfsContainers diskutil(runner);
        test::CleanerHome home;
        DiskCleaner::Services s = home.services();
        s.apfs = &diskutil;
        const DiskCleaner cleaner(s);

        EXPECT_EQ(cleaner.apfsUsage(), c.usage);
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0].path, "/usr/sbin/diskutil");
        EXPECT_EQ(runner.calls[0].arguments, QStringList({"apfs", "list", "-plist"}));
    }
}

struct Breakdown : ::testing::Test, test::CleanerHome {
    test::HeldQueues held;
    std::unique_ptr<DiskCleaner> cleaner;

    void SetUp() override {
        DiskCleaner::Services s = services();
        s.queues = held.queues();
        cleaner = std::make_unique<DiskCleaner>(s);
        system.volume = SystemSource::VolumeCapacity{400'000, 1'000'000};
    }
    void drain() { held.drain(); }
    // A folder holding one file of `bytes`.
    void holds(const QString& folder, qint64 bytes) {
        files.entries[folder] = test::FakeFileFacts::folder();
        files.entries[folder + "/f"] = test::FakeFileFacts::file(bytes);
    }
    QStringList slices() const {
        QStringList out;
        for (const StorageSlice& s : cleaner->breakdown()) out << s.name + " " + QString::number(s.bytes);
        return out;
    }
    void setApfs(std::optional<qint64> ceiling, qint64 system, qint64 data) {
        apfs.containers = QList<ApfsContainers::Container>{
            {ceiling, {{{"System"}, system}, {{"Data"}, data}}},
        };
    }
};

TEST_F(Breakdown, WithTheApfsFigures) {
    setApfs(2'000'000, 300'000, 500'000);
    holds(apps.apps[0], 1'000);
    holds(apps.apps[1], 500);
    holds(path("Desktop"), 2'000);
    holds(path("Downloads"), 3'000);
    holds(path("Library"), 4'000);
    trash.size = 5'000;
    cleaner->measureStorage();
    EXPECT_TRUE(cleaner->isMeasuring());
    drain();
    EXPECT_FALSE(cleaner->isMeasuring());
    EXPECT_EQ(cleaner->barTotal(), 2'000'000);
    EXPECT_EQ(cleaner->freeBytes(), 400'000) << "the capacity is refreshed with the results";
    const QList<StorageSlice> expected{
        {"macos", "macOS", 300'000, 0, "macOS itself, its recovery system and swap space. You can't remove this."},
        {"apps", "Apps", 1'500, 1, "Everything in your Applications folders."},
        {"documents", "Documents", 5'000, 2, "Your Desktop, Documents and Downloads folders."},
        {"appdata", "App data", 4'000, 4, "Settings, caches and files apps keep in your Library folder."},
        {"trash", "Trash", 5'000, 5, "Files waiting in the Trash. Empty it to get this space back."},
        {"other", "Other", 500'000 - 15'500, std::nullopt,
         "Other users, system files, local snapshots and files macOS doesn't let apps measure."},
    };
    EXPECT_EQ(cleaner->breakdown(), expected) << "the empty Media slice is left out";
}

TEST_F(Breakdown, WithoutTheApfsFiguresAndEdgeCases) {
    holds(path("Movies"), 100'000);
    holds(path("Pictures"), 50'000);
    trash.size = std::nullopt;
    cleaner->measureStorage();
    drain();
    EXPECT_EQ(cleaner->barTotal(), 1'000'000) << "the volume's total";
    EXPECT_EQ(slices(), QStringList({"Media 150000", "System and other 450000"}))
        << "used 600,000 less what was measured; a Trash that cannot be listed has no slice";

    setApfs(std::nullopt, 300'000, 100'000);
    cleaner->measureStorage();
    drain();
    EXPECT_EQ(cleaner->barTotal(), 0) << "no ceiling: the bar follows the used fraction";
    EXPECT_EQ(slices(), QStringList({"macOS 300000", "Media 150000"})) << "Other below 0 is 0 and dropped";
}

TEST_F(Breakdown, ASecondMeasurementWhileOneRunsIsIgnored) {
    holds(path("Music"), 7'000);
    cleaner->measureStorage();
    holds(path("Music"), 9'000);
    cleaner->measureStorage();
    EXPECT_EQ(held.background.size(), 1u) << "never queued";
    drain();
    EXPECT_EQ(slices(), QStringList({"Media 9000", "System and other 591000"})) << "the running one's results";
    EXPECT_FALSE(cleaner->isMeasuring());
}

} // namespace
