/*
 * Checks the wording of disk speeds and drive details, then takes the Disk speed card through its
 * states, from empty to a failed re-test, in light and dark. The fixture gives the speed tester
 * fake volumes, devices, clock and test results, so no disk is measured. Background work,
 * main-thread work and delayed work are held apart and released step by step, which lets the card
 * be stopped in the middle of a run. The steps in showEveryState build on each other, so their
 * order matters.
 */
#include "ViewHarness.h"
#include "disk/DiskSpeedTester.h"
#include "platform/Defaults.h"
#include "support/FakeBlockDevices.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeSource.h"
#include "support/HeldQueues.h"
#include "support/TempDir.h"
#include "ui/disk/DiskSpeedText.h"

#include <gtest/gtest.h>

using namespace tavimo;
using test::FakeVolumeSource;

TEST(DiskSpeedText, SpeedsAndCells) {
    // The form is chosen from the unrounded value: below 10 one decimal is shown, so 9.96 becomes
    // "10.0", while 10 itself already gets the whole-number form.
    EXPECT_EQ(speedText(9.96), "10.0 MB/s");
    EXPECT_EQ(speedText(10), "10 MB/s");
    EXPECT_EQ(speedText(999.4), "999 MB/s");
    EXPECT_EQ(speedText(999.5), "1000 MB/s") << "below 1000 the MB/s form, rounded";
    // From 1000 on the value is divided by 1024: 1000 / 1024 = 0.977, shown as 0.98.
    EXPECT_EQ(speedText(1000), "0.98 GB/s");
    EXPECT_EQ(speedText(0), "0.0 MB/s");
    // Testing, then a result, then an error, then idle or waiting.
    EXPECT_EQ(speedCellText(true, 500.0, true, true), "Testing…");
    EXPECT_EQ(speedCellText(false, 500.0, true, true), "500 MB/s");
    EXPECT_EQ(speedCellText(false, std::nullopt, true, true), "–");
    EXPECT_EQ(speedCellText(false, std::nullopt, false, false), "Not tested");
    EXPECT_EQ(speedCellText(false, std::nullopt, false, true), "Waiting…");
}

TEST(DiskSpeedText, DetailsAndIcons) {
    const QList<DriveInfo> drives{{"Samsung SSD", true, std::nullopt, "NVMe", true},
                                  {"Backup", false, 5400, "USB", false}};
    EXPECT_EQ(driveDetails(drives[0]), (QStringList{"SSD (no RPM)", "NVMe"}));
    // Neither a speed of rotation nor a connection is known, and both are left out instead of
    // leaving empty entries.
    EXPECT_EQ(driveDetails(DriveInfo{"Old", false, std::nullopt, std::nullopt, true}), QStringList{"Hard drive"});
    EXPECT_EQ(driveIcon(drives[1]), "externaldrive");
    // A target finds its drive by the third field, the drive's name, which must equal a name in
    // the list above. The target without one gets no details and the external icon.
    const SpeedTarget root{"R", "Root", "Samsung SSD", "/c", true};
    const SpeedTarget same{"B", "Backup", "Backup", "/b", false};
    const SpeedTarget bare{"X", "Stick", std::nullopt, "/x", false};
    EXPECT_EQ(targetDetails(root, drives), (QStringList{"Samsung SSD", "SSD (no RPM)", "NVMe"}));
    EXPECT_EQ(targetDetails(same, drives), (QStringList{"Hard drive, 5400 RPM", "USB"})) << "the name is not repeated";
    EXPECT_TRUE(targetDetails(bare, drives).isEmpty());
    EXPECT_EQ(targetIcon(root, drives), "internaldrive");
    EXPECT_EQ(targetIcon(same, drives), "externaldrive");
    EXPECT_EQ(targetIcon(bare, drives), "externaldrive");
}

namespace {

// The tester comes last, so it is destroyed before the fakes and queues it points to. TEST_F
// builds a new fixture for each test, so the dark run does not start with the light run's results.
struct DiskSpeedCard : ::testing::Test {
    test::TempDir dir;
    Defaults defaults{dir.file("defaults.ini")};
    test::FakeClock clock;
    FakeVolumeSource volumes;
    test::FakeBlockDevices devices;
    test::HeldQueues held;
    QList<std::function<void()>> later;
    QHash<QString, DiskSpeedTester::Outcome> outcomes;
    std::unique_ptr<DiskSpeedTester> tester;

    DiskSpeedCard() {
        // These model names are repeated in the volumes below, which is how a volume is matched to
        // its drive. Change them together.
        devices.disks = {{"nvme0n1", "Samsung SSD 980 PRO 1TB", false, "NVMe", false},
                         {"sda", "WD Elements 2620", true, "USB", true}};
        auto volume = [&](const QString& path, const QString& name, const QString& uuid, const QString& model) {
            VolumeSource::Volume v{path, name, FakeVolumeSource::sized(100, 50), true, path == "/", true, false, path};
            v.uuid = uuid;
            v.diskModel = model;
            volumes.shown << v;
        };
        volume("/", "Debian", "R", "Samsung SSD 980 PRO 1TB");
        volume("/media/al/Elements", "Elements", "E", "WD Elements 2620");
        volume("/media/al/Stick", "Stick", "S", "");
        volumes.disks.insert("/", "/");
        DiskSpeedTester::Services s;
        s.volumes = &volumes;
        s.devices = &devices;
        s.clock = &clock;
        s.defaults = &defaults;
        s.queues = held.queues();
        // Delayed work is collected with its delay ignored, so a test runs it by hand when it
        // wants to.
        s.queues.after = [this](double, QObject*, std::function<void()> work) { later << work; };
        s.cachesFolder = "/home/al/.cache";
        s.runTest = [this](int, const QString& folder, const DiskSpeedTester::Progress&) {
            // Results are looked up by the folder tested: the caches folder for the startup
            // volume, the mount path for the others. A folder without an entry succeeds with the
            // two default speeds.
            return outcomes.value(folder, DiskSpeedTester::Outcome{std::nullopt, 1480.3, 3120.7});
        };
        tester = std::make_unique<DiskSpeedTester>(std::move(s));
    }
};

} // namespace

namespace {

void showEveryState(DiskSpeedCard& f, bool dark) {
    const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
    test::ViewHarness::setDark(dark);
    test::ViewHarness h;
    // The volumes are put aside before the card loads, so that the first refresh finds drives but
    // nothing to test.
    const auto shown = f.volumes.shown;
    f.volumes.shown.clear();
    QQuickItem* card = h.load("disk/DiskSpeedSection.qml", {{"tester", QVariant::fromValue<QObject*>(f.tester.get())}},
                              QSize(380, 0));
    ASSERT_NE(card, nullptr);
    h.settle();
    // Before the first refresh lands: the title and the footer.
    EXPECT_NE(h.findText("Disk speed"), nullptr);
    EXPECT_NE(h.findText("New drives are tested once automatically."), nullptr);
    EXPECT_EQ(h.findText("Now"), nullptr);
    h.screenshot("DiskSpeedSection-empty" + suffix);

    // Drives known, no volume to test.
    f.held.drain();
    h.settle();
    EXPECT_NE(h.findText("Samsung SSD 980 PRO 1TB"), nullptr);
    EXPECT_NE(h.findText("Hard drive · USB"), nullptr);
    EXPECT_EQ(h.findText("Now"), nullptr) << "drive rows show no speeds";
    h.screenshot("DiskSpeedSection-drives" + suffix);

    // The volumes; the automatic run starts two seconds later and is held mid-way.
    f.volumes.shown = shown;
    f.tester->start();
    f.held.drain();
    ASSERT_EQ(f.later.size(), 1);
    // The entry is taken off the list before it is called, so work that schedules more work finds
    // a clean list.
    f.later.takeFirst()();
    // Background and main work are released separately on purpose. After these two lines the
    // startup volume has its result, Elements has started but its test is held, and Stick still
    // waits, so the card shows all three states at once. A full drain here would finish the run.
    f.held.runBackground();  // the startup volume's test
    f.held.runMain();        // its result; the next test starts
    h.settle();
    EXPECT_NE(h.findText("Elements: writing…"), nullptr);
    EXPECT_NE(h.findText("Testing…"), nullptr);
    EXPECT_NE(h.findText("Waiting…"), nullptr);
    // The default speed of 3120.7 divided by 1024 is 3.05.
    EXPECT_NE(h.findText("3.05 GB/s"), nullptr);
    EXPECT_FALSE(h.findObject("diskSpeedTestAll")->isEnabled());
    h.screenshot("DiskSpeedSection-running" + suffix);

    // Set before the drain because Stick's test has not run yet and reads its outcome only when it
    // does.
    f.outcomes.insert("/media/al/Stick", {QStringLiteral("Couldn't write to this drive."), 0, 0});
    f.held.drain();
    // Live speed is the difference between two samples over the time between them, so this first
    // one is just the baseline. One second later 52,428,800 bytes were read, which is 50 times
    // 1,048,576, shown as 50 MB/s.
    f.devices.counters = {{"Samsung SSD 980 PRO 1TB", 0, 0}};
    f.tester->sampleLive();
    f.clock.advance(1);
    f.devices.counters = {{"Samsung SSD 980 PRO 1TB", 52'428'800, 10'485'760}};
    f.tester->sampleLive();
    h.settle();
    EXPECT_TRUE(h.findObject("diskSpeedTestAll")->isEnabled());
    EXPECT_NE(h.findText("50 MB/s"), nullptr) << "the live read rate";
    EXPECT_NE(h.findText("Couldn't write to this drive."), nullptr);
    EXPECT_NE(h.findText("–"), nullptr);
    h.screenshot("DiskSpeedSection-results" + suffix);

    // A failed re-test keeps the earlier result under the error.
    f.outcomes.insert("/home/al/.cache", {QStringLiteral("Writing the test file failed."), 0, 0});
    QMetaObject::invokeMethod(card->property("presenter").value<QObject*>(), "testAll");
    f.held.drain();
    h.settle();
    EXPECT_NE(h.findText("Writing the test file failed."), nullptr);
    EXPECT_NE(h.findText("3.05 GB/s"), nullptr);
    h.screenshot("DiskSpeedSection-failure" + suffix);
    EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
}

} // namespace

TEST_F(DiskSpeedCard, LightAppearance) { showEveryState(*this, false); }

TEST_F(DiskSpeedCard, DarkAppearance) { showEveryState(*this, true); }
