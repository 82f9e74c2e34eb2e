#pragma once

#include "disk/DriveInfo.h"
#include "disk/DriveSpeedResult.h"
#include "disk/SpeedTarget.h"
#include "platform/Dispatch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace tavimo {

class BlockDevices;
class Clock;
class Defaults;
class VolumeSource;

// The drive-speed feature: the drives and one writable volume per disk, a write and
// read test of each volume one after another with the results kept in the defaults
// store, and the live throughput of each drive, sampled every second.
class DiskSpeedTester final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList drives READ drivesVariant NOTIFY changed)
    Q_PROPERTY(QVariantList targets READ targetsVariant NOTIFY changed)
    // Empty while no test runs.
    Q_PROPERTY(QString testingID READ testingText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    // A test's outcome: the speeds in MB/s, or the sentence that says why it failed.
    struct Outcome {
        std::optional<QString> failure;
        double writeMBps = 0;
        double readMBps = 0;
    };
    using Progress = std::function<void(const QString&)>;
    using TestRunner = std::function<Outcome(int sizeMB, const QString& folder, const Progress& progress)>;

    struct Services {
        const VolumeSource* volumes = nullptr;
        const BlockDevices* devices = nullptr;
        const Clock* clock = nullptr;
        Defaults* defaults = nullptr;
        dispatch::Queues queues;
        // The spinning disks' rates in the order the system lists them; left empty: none
        // (Linux reports no rate without root).
        std::function<QList<int>()> rotationalRates;
        // Left empty: `runTest` on the platform's volumes and clock.
        TestRunner runTest;
        // The user's cache folder; empty: the platform's.
        QString cachesFolder;
    };

    explicit DiskSpeedTester(Services services, QObject* parent = nullptr);
    ~DiskSpeedTester() override;

    static DiskSpeedTester& shared();

    const QList<DriveInfo>& drives() const { return drives_; }
    const QList<SpeedTarget>& targets() const { return targets_; }
    const QHash<QString, DriveSpeedResult>& results() const { return results_; }
    const std::optional<QString>& testingID() const { return testingID_; }
    const QString& status() const { return status_; }
    const QHash<QString, QString>& errors() const { return errors_; }
    // Bytes per second (read, write) by drive name.
    const QHash<QString, std::pair<double, double>>& live() const { return live_; }

    // The card came on screen: live sampling on, drives and targets read again, new
    // targets tested 2 s after.
    Q_INVOKABLE void start();
    // Tests every target one after another; nothing while a run is in progress.
    Q_INVOKABLE void testAll();
    // The stored result of the startup volume; none before the targets are listed.
    std::optional<DriveSpeedResult> startupResult() const;
    // The live timer's step: the drives' counters read and turned into rates.
    void sampleLive();

    // Every physical drive, internal ones first. `rates` is asked once, at the first
    // spinning disk. Blocks.
    static QList<DriveInfo> listDrives(const BlockDevices& devices, const std::function<QList<int>()>& rates);
    // One writable local volume per physical disk, the startup volume first. Blocks.
    static QList<SpeedTarget> listTargets(const VolumeSource& volumes, const QString& cachesFolder);
    // Writes a test file of `sizeMB` into `folder` with caching off and reads it back;
    // the file is gone afterwards. Blocks.
    static Outcome runTest(int sizeMB, const QString& folder, const Progress& progress, const VolumeSource& volumes,
                           const Clock& clock);
    // Makes `folder` and every missing folder above it, private to the user as a new
    // user's cache folder is made. True when it is a folder afterwards.
    static bool makeFolder(const QString& folder);
    // The failure of a folder that cannot be written to.
    static QString couldNotWriteText();

signals:
    void changed();

private:
    void applyRefresh(QList<DriveInfo> drives, QList<SpeedTarget> targets);
    void runNext();
    void finishTest(const SpeedTarget& target, const Outcome& outcome);
    void startLiveTimer();
    void loadResults();
    void saveResults();

    QVariantList drivesVariant() const;
    QVariantList targetsVariant() const;
    QString testingText() const { return testingID_.value_or(QString()); }

    const VolumeSource& volumes_;
    const BlockDevices& devices_;
    const Clock& clock_;
    Defaults& defaults_;
    const dispatch::Queues queues_;
    const std::function<QList<int>()> rotationalRates_;
    const TestRunner runTest_;
    const QString cachesFolder_;

    QList<DriveInfo> drives_;
    QList<SpeedTarget> targets_;
    QHash<QString, DriveSpeedResult> results_;
    std::optional<QString> testingID_;
    QString status_;
    QHash<QString, QString> errors_;
    QHash<QString, std::pair<double, double>> live_;

    QList<SpeedTarget> queue_;
    QTimer* liveTimer_ = nullptr;
    QHash<QString, std::pair<std::uint64_t, std::uint64_t>> lastTotals_;
    std::uint64_t lastTotalsTime_ = 0;
};

} // namespace tavimo
