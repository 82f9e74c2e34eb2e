/*
 * Checks how DiskCleaner splits a disk into named slices, from what diskutil prints to the
 * finished list. The first test feeds canned output through a fake command runner; the others put
 * folder, Trash and volume sizes into fakes and run a whole measurement. Work waits in held
 * queues, so a test calls measureStorage(), then drains the queues before it reads the slices.
 * Space that no measured folder accounts for goes to a last catch-all slice, so changing one
 * folder's size changes that figure too.
 */
#include "disk/CleanerHome.h"
#include "support/HeldQueues.h"
#include "platform/macos/DiskutilApfsContainers.h"
#include "support/FakeCommandRunner.h"
#include "support/Fixtures.h"
#include "support/ImmediateQueues.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavimo;

namespace {

using Usage = DiskCleaner::ApfsUsage;

TEST(ApfsUsage, ReadsTheStartupContainerOfDiskutilsList) {
    const struct {
        const char* name;
        QByteArray output;
        // Ceiling, system bytes and data bytes, in that order. A container without a ceiling gives
        // 0 there, while unreadable output gives no value at all. The five system volumes of the
        // first case add up to 22'639'382'528.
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
        // A missing fixture would reach the parser as empty output; stopping here tells that apart
        // from a parsing mistake.
        if (c.usage) {
            ASSERT_FALSE(c.output.isEmpty()) << "fixture missing";
        }
        test::FakeCommandRunner runner;
        // The status is 0 in every case, so garbage and empty output must be turned down for their
        // text, not for a failed run.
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

// Inherits the fake home so that tests reach its apps, files, trash and apfs directly.
struct Breakdown : ::testing::Test, test::CleanerHome {
    test::HeldQueues held;
    std::unique_ptr<DiskCleaner> cleaner;

    void SetUp() override {
        DiskCleaner::Services s = services();
        s.queues = held.queues();
        cleaner = std::make_unique<DiskCleaner>(s);
        // Free, then total, so 600'000 count as used. It is set after the cleaner is built, so the
        // cleaner has to read it later, when it measures.
        system.volume = SystemSource::VolumeCapacity{400'000, 1'000'000};
    }
    void drain() { held.drain(); }
    // A folder holding one file of `bytes`.
    void holds(const QString& folder, qint64 bytes) {
        // Calling this again for the same folder replaces its size, which lets a test change a
        // folder between queueing and running.
        files.entries[folder] = test::FakeFileFacts::folder();
        files.entries[folder + "/f"] = test::FakeFileFacts::file(bytes);
    }
    QStringList slices() const {
        QStringList out;
        for (const StorageSlice& s : cleaner->breakdown()) out << s.name + " " + QString::number(s.bytes);
        return out;
    }
    void setApfs(std::optional<qint64> ceiling, qint64 system, qint64 data) {
        // One container with both a System and a Data volume, the pair that marks the startup
        // container.
        apfs.containers = QList<ApfsContainers::Container>{
            {ceiling, {{{"System"}, system}, {{"Data"}, data}}},
        };
    }
};

// The measured folders and the Trash come to 1'500 + 5'000 + 4'000 + 5'000 = 15'500. Other is the
// Data volume's 500'000 less that, 484'500; the System volume's bytes take no part in the
// subtraction.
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
    // The number after each size jumps from 2 to 4: a slice that is left out does not shift the
    // numbers of those after it.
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

// With no container set, the volume's used space is the base for the remainder, and macOS can't be
// told apart from the rest.
TEST_F(Breakdown, WithoutTheApfsFiguresAndEdgeCases) {
    holds(path("Movies"), 100'000);
    holds(path("Pictures"), 50'000);
    trash.size = std::nullopt;
    cleaner->measureStorage();
    drain();
    EXPECT_EQ(cleaner->barTotal(), 1'000'000) << "the volume's total";
    EXPECT_EQ(slices(), QStringList({"Media 150000", "System and other 450000"}))
        << "used 600,000 less what was measured; a Trash that cannot be listed has no slice";

    // The folders still hold 150'000 from the first half, more than the 100'000 of the Data
    // volume, so the remainder would be -50'000.
    setApfs(std::nullopt, 300'000, 100'000);
    cleaner->measureStorage();
    drain();
    EXPECT_EQ(cleaner->barTotal(), 0) << "no ceiling: the bar follows the used fraction";
    EXPECT_EQ(slices(), QStringList({"macOS 300000", "Media 150000"})) << "Other below 0 is 0 and dropped";
}

// This system's own folders count where their Mac counterparts do: the user folders
// as user-dirs.dirs names them (in the user's language), the data, settings and cache
// folders as App data, each folder once wherever it is named twice.
TEST_F(Breakdown, TheUserFoldersCountWhereTheMacFoldersDo) {
    // The c after the second é is written \x63 because a hex escape swallows every hex digit that
    // follows it; a plain c would become part of \xa9.
    const QByteArray french = "# written by xdg-user-dirs-update\n"
                              "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                              "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                              "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
                              "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                              "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                              "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                              "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n";
    // Music inside Documents, the desktop turned off (the home folder itself), videos
    // named both ways, the settings inside the data folder, the caches outside home.
    const QByteArray overlapping = "XDG_DESKTOP_DIR=\"$HOME\"\n"
                                   "XDG_MUSIC_DIR=\"$HOME/Documents/Musik\"\n"
                                   "XDG_VIDEOS_DIR=\"$HOME/Movies\"\n"
                                   "XDG_PICTURES_DIR=\"/srv/pictures\"\n";
    const struct {
        const char* home;
        QByteArray userDirs;
        // Relative to home unless absolute; empty: the default.
        QString dataHome, configHome, cacheHome;
        // French: Documents is 1 + 1 + 2 + 2 + 4 + 10 = 20, as the Mac names count beside the
        // French ones, and Media is 10 + 20 + 100 + 100 = 230. Folders named twice: Musik lies
        // inside Documents and counts only there, so Documents is 1 + 2 + 4 + 10 = 17 and Media 20
        // + 100 = 120. The last slice is 600'000 less the others.
        QStringList slices;
    } cases[] = {
        {"French, default base folders", french, {}, {}, {}, {"Documents 20", "Media 230", "App data 5750", "Trash 300",
                                                              "System and other 593700"}},
        {"folders named twice", overlapping, "data", "data/config", "/outside/cache",
         {"Documents 17", "Media 120", "App data 5750", "Trash 300", "System and other 593813"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        // Folders of the previous case would otherwise still be there to be counted.
        files.entries.clear();
        const auto in = [&](const QString& relative) { return relative.startsWith('/') ? relative : path(relative); };
        const QString data = in(c.dataHome.isEmpty() ? ".local/share" : c.dataHome);
        const QString config = in(c.configHome.isEmpty() ? ".config" : c.configHome);
        const QString cache = in(c.cacheHome.isEmpty() ? ".cache" : c.cacheHome);
        dir.write(QDir(dir.path()).relativeFilePath(config + "/user-dirs.dirs"), c.userDirs);
        // The Trash lies inside the data folder but has its own slice, so App data is 700 + 50 +
        // 5'000 = 5'750 without its 300.
        trash.where = data + "/Trash";
        trash.size = 300;
        files.entries[data] = files.entries[config] = test::FakeFileFacts::folder();
        holds(trash.where, 300);
        holds(data + "/app", 700);
        holds(config + "/settings", 50);
        holds(cache, 5000);
        holds(path("Bureau"), 1);
        holds(path("Desktop"), 1);
        holds(path(QString::fromUtf8("Téléchargements")), 2);
        holds(path("Downloads"), 2);
        holds(path("Documents"), 4);
        holds(path("Documents/Musik"), 10);
        holds(path("Musique"), 10);
        holds(path("Images"), 20);
        holds("/srv/pictures", 20);
        holds(path(QString::fromUtf8("Vidéos")), 100);
        holds(path("Movies"), 100);
        // A variable left at its default is passed on as empty, so the fallback folders are tested
        // too.
        const QHash<QByteArray, QString> environment{{"XDG_DATA_HOME", c.dataHome.isEmpty() ? QString() : data},
                                                     {"XDG_CONFIG_HOME", c.configHome.isEmpty() ? QString() : config},
                                                     {"XDG_CACHE_HOME", c.cacheHome.isEmpty() ? QString() : cache}};
        DiskCleaner::Services s = services();
        s.queues = held.queues();
        // The lookup is handed in, so the test never touches the real environment of the process.
        s.userFolders = UserFolders::of(path(), [&](const char* name) {
            return QFile::encodeName(environment.value(name));
        });
        cleaner = std::make_unique<DiskCleaner>(s);
        cleaner->measureStorage();
        drain();
        EXPECT_EQ(slices(), c.slices);
    }
}

TEST_F(Breakdown, ASecondMeasurementWhileOneRunsIsIgnored) {
    holds(path("Music"), 7'000);
    cleaner->measureStorage();
    holds(path("Music"), 9'000);
    cleaner->measureStorage();
    // Sizes are read when the queued work runs, not when it is queued, which is why the one
    // measurement reports 9'000 and not 7'000.
    EXPECT_EQ(held.background.size(), 1u) << "never queued";
    drain();
    EXPECT_EQ(slices(), QStringList({"Media 9000", "System and other 591000"})) << "the running one's results";
    EXPECT_FALSE(cleaner->isMeasuring());
}

} // namespace
