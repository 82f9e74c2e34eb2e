#include "disk/DiskSpeedTester.h"
#include "platform/Defaults.h"
#include "support/FakeBlockDevices.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeSource.h"
#include "support/HeldQueues.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeVolumeSource;

namespace {

struct Tester : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    // The user's cache folder, there from the start unless a test takes it away.
    const QString cache = dir.file("home/al/.cache");
    test::FakeClock clock;
    FakeVolumeSource volumes;
    test::FakeBlockDevices devices;
    test::HeldQueues held;
    // Work due after a delay, with its delay.
    QList<std::pair<double, std::function<void()>>> later;
    // Tests run so far, by folder; the outcome of each folder's next test.
    QStringList tested;
    // Looked up without being consumed, so an entry holds for later runs too until a test removes
    // it. A folder with no entry succeeds with the default speeds.
    QHash<QString, DiskSpeedTester::Outcome> outcomes;
    QStringList statuses;
    // Declared last so that it is destroyed first: it holds pointers to the fakes and defaults
    // above.
    std::unique_ptr<DiskSpeedTester> tester;

    Tester() {
        // The uuid is the key under which results and errors are later looked up, "R" and "S"
        // here.
        auto volume = [&](const QString& path, const QString& name, const QString& uuid) {
            VolumeSource::Volume v{path, name, FakeVolumeSource::sized(100, 50), true, path == "/", true, false, path};
            v.uuid = uuid;
            volumes.shown << v;
        };
        // The stick is listed before the root on purpose: the expected "startup first" order then
        // cannot come from the listing order.
        volume("/media/al/Stick", "Stick", "S");
        volume("/", "Root", "R");
        volumes.disks.insert("/", "/");
        // Puts the cache folder on the root's disk; it is the folder in which the startup volume
        // gets tested.
        volumes.disks.insert(cache, "/");
        QDir().mkpath(cache);
    }
    // Kept out of the constructor so that a test can change the defaults or folders beforehand. A
    // second call replaces the tester, which then reads the stored results afresh.
    void make() {
        DiskSpeedTester::Services s;
        s.volumes = &volumes;
        s.devices = &devices;
        s.clock = &clock;
        s.defaults = &defaults;
        s.queues = held.queues();
        // Has to follow the assignment of held.queues(), which would overwrite it. The delay is
        // recorded and nothing waits.
        s.queues.after = [this](double seconds, QObject*, std::function<void()> work) { later << std::pair{seconds, work}; };
        s.cachesFolder = cache;
        s.runTest = [this](int sizeMB, const QString& folder, const DiskSpeedTester::Progress& progress) {
            EXPECT_EQ(sizeMB, 512);
            tested << folder;
            progress("reading…");
            // Outcome takes the error, then write, then read, while DriveSpeedResult takes read
            // before write: 400 and 900 here become {900, 400} in the expectations.
            return outcomes.value(folder, DiskSpeedTester::Outcome{std::nullopt, 400, 900});
        };
        tester = std::make_unique<DiskSpeedTester>(std::move(s));
        QObject::connect(tester.get(), &DiskSpeedTester::changed, [this] {
            // Consecutive repeats are dropped, because the signal can also fire when the status
            // text is unchanged.
            if (statuses.isEmpty() || statuses.last() != tester->status()) statuses << tester->status();
        });
    }
    // Runs the due work at once, whatever its delay. The list is copied and cleared first, so work
    // that schedules more neither disturbs the loop nor gets lost; it waits for the next call.
    void runLater() {
        const auto due = later;
        later.clear();
        for (const auto& [seconds, work] : due) work();
    }
};

} // namespace

TEST_F(Tester, UntestedTargetsAreTestedTwoSecondsAfterTheRefresh) {
    make();
    tester->start();
    held.drain();
    ASSERT_EQ(tester->targets().size(), 2);
    EXPECT_TRUE(tester->targets()[0].isStartup);
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].first, 2.0);
    EXPECT_TRUE(tested.isEmpty());

    runLater();
    held.drain();
    EXPECT_EQ(tested, (QStringList{cache, "/media/al/Stick"})) << "startup first";
    // The "writing…" texts come from the tester, since the fake reports only "reading…". The empty
    // strings at both ends are the idle status before and after the run.
    EXPECT_EQ(statuses, (QStringList{"", "Root: writing…", "Root: reading…", "Stick: writing…", "Stick: reading…", ""}));
    EXPECT_EQ(tester->testingID(), std::nullopt);
    EXPECT_EQ(tester->results().value("R"), (DriveSpeedResult{900, 400, clock.now()}));
    EXPECT_EQ(tester->startupResult(), (DriveSpeedResult{900, 400, clock.now()}));

    // Shown again with every target tested: no automatic test.
    tester->start();
    held.drain();
    EXPECT_TRUE(later.isEmpty());
}

TEST_F(Tester, TestAllIsIgnoredDuringARunAndFailuresKeepTheOldResult) {
    make();
    tester->testAll();
    held.runBackground();  // the targets
    held.runMain();        // the run starts with the startup volume
    EXPECT_EQ(tester->testingID(), "R");
    // A run is in progress, so this call must queue nothing; the size check on the next line and
    // the two tests after draining show it.
    tester->testAll();
    EXPECT_TRUE(held.background.size() == 1) << "only the running test";
    held.drain();
    EXPECT_EQ(tested.size(), 2);
    const QVariant stored = defaults.value("driveSpeedResults");

    // Moves the date on, so that storing the stick's old speeds again under a new date would show
    // up as a changed entry.
    clock.advance(60);
    outcomes.insert("/media/al/Stick", {QStringLiteral("Writing the test file failed."), 0, 0});
    outcomes.insert(cache, {std::nullopt, 500, 1000});
    tester->testAll();
    held.drain();
    EXPECT_EQ(tester->errors().value("S"), "Writing the test file failed.");
    EXPECT_EQ(tester->results().value("S").readMBps, 900) << "the earlier result stays";
    EXPECT_EQ(tester->results().value("R").readMBps, 1000);
    const QVariantMap table = defaults.value("driveSpeedResults").toMap();
    EXPECT_EQ(table.value("S"), stored.toMap().value("S")) << "a failure stores nothing";
    EXPECT_EQ(table.value("R").toMap().value("read").toDouble(), 1000);
    EXPECT_EQ(table.value("R").toMap().value("date").toDouble(), double(clock.now().toSecsSinceEpoch()));

    // Brings back the default successful outcome for the stick.
    outcomes.remove("/media/al/Stick");
    tester->testAll();
    held.drain();
    EXPECT_FALSE(tester->errors().contains("S")) << "a success clears the error";
}

TEST_F(Tester, AMissingCacheFolderIsMadeAndOneThatCannotBeMadeCannotBeWritten) {
    // The fixture has already made the cache folder, so it is taken away before the tester exists.
    ASSERT_TRUE(QDir(dir.file("home")).removeRecursively());
    make();
    tester->testAll();
    held.drain();
    EXPECT_EQ(tested, (QStringList{cache, "/media/al/Stick"}));
    EXPECT_TRUE(QFileInfo(cache).isDir()) << "a new home without its cache folder";
    EXPECT_EQ(QFileInfo(cache).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0)
        << "made private, as the desktop makes it";
    EXPECT_TRUE(tester->errors().isEmpty());

    // A file where the home folder belongs: the folder cannot be made, whoever runs the test.
    ASSERT_TRUE(QDir(dir.file("home")).removeRecursively());
    dir.write("home", "not a folder");
    // Forgets the first run's folders, so the list below shows the second run alone.
    tested.clear();
    tester->testAll();
    held.drain();
    EXPECT_EQ(tested, QStringList{"/media/al/Stick"}) << "no test where nothing can be written";
    // The error is filed under the volume's uuid although its test never started.
    EXPECT_EQ(tester->errors().value("R"), "Couldn't write to this drive.");
    EXPECT_EQ(tester->results().value("R").readMBps, 900) << "the earlier result stays";
}

TEST_F(Tester, StoredResults) {
    // Set before make(), because the results are there right after construction with no queue run.
    // R has no date, T no write speed, and U a date far out of range, which leaves R, S and U.
    defaults.setValue("driveSpeedResults",
                      QVariantMap{{"R", QVariantMap{{"read", 2000.5}, {"write", 1500}}},
                                  {"S", QVariantMap{{"read", 30}, {"write", 20}, {"date", 1'700'000'000.5}}},
                                  {"T", QVariantMap{{"read", 30}}},
                                  {"U", QVariantMap{{"read", 30}, {"write", 20}, {"date", 1e30}}}});
    make();
    EXPECT_EQ(tester->results().size(), 3) << "an entry without a write speed is skipped";
    EXPECT_EQ(tester->results().value("R").date, QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
    EXPECT_EQ(tester->results().value("U").date, QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()))
        << "seconds no date holds count as missing";
    // The stored seconds are fractional and the half second survives as 500 milliseconds.
    EXPECT_EQ(tester->results().value("S").date.toMSecsSinceEpoch(), 1'700'000'000'500);
    EXPECT_EQ(tester->startupResult(), std::nullopt) << "no targets listed yet";

    // R is valid here, yet it goes too: a value that is not a table rejects the whole set, while T
    // above, a table lacking a field, cost only itself.
    defaults.setValue("driveSpeedResults", QVariantMap{{"R", QVariantMap{{"read", 1}, {"write", 1}}}, {"S", "fast"}});
    make();
    EXPECT_TRUE(tester->results().isEmpty()) << "one foreign entry: nothing loaded";
}

TEST_F(Tester, LiveRatesFromTheCounters) {
    make();
    // Names are trimmed before use, and the empty one is shown as "Disk".
    devices.counters = {{" Samsung SSD ", 1000, 2000}, {"WD", 50, 50}, {"", 10, 10}};
    tester->sampleLive();
    EXPECT_TRUE(tester->live().isEmpty()) << "the first sample only records";

    clock.advance(2);
    devices.counters = {{" Samsung SSD ", 5000, 2000}, {"Samsung SSD", 1000, 0}, {"WD", 40, 60}, {"", 30, 10},
                        {"New", 1, 1}};
    tester->sampleLive();
    // Sums are formed before the difference is taken: 5000 + 1000 = 6000, less the earlier 1000,
    // over 2 seconds gives 2500. The second counter stays at 2000, hence 0.
    EXPECT_EQ(tester->live().value("Samsung SSD"), (std::pair<double, double>{2500, 0})) << "same names summed";
    EXPECT_EQ(tester->live().value("Disk"), (std::pair<double, double>{10, 0}));
    // Its other counter rose from 50 to 60, but one falling counter drops the whole disk from the
    // rates.
    EXPECT_FALSE(tester->live().contains("WD")) << "a counter went down";
    EXPECT_FALSE(tester->live().contains("New")) << "no earlier sample";
}
