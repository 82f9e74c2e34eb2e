/*
 * Runs speed tests of volumes one at a time and samples the drives' live throughput. Blocking
 * work, the listing and the tests, goes to the background queue, and its outcome returns through
 * the main queue, where the members are changed and `changed` is emitted. A run is a chain:
 * `runNext` takes a target off `queue_`, `finishTest` records the outcome and calls `runNext`
 * again until the queue is empty. `testingID_` is set for the length of that chain and keeps a
 * second run from starting. Results are stored in the defaults and loaded on construction, so
 * `start` tests only volumes without one.
 */
#include "disk/DiskSpeedTester.h"

#include "disk/VariantList.h"
#include "platform/BlockDevices.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/HorizontalSpace.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <cmath>

namespace tavimo {

namespace {

const QString kResultsKey = QStringLiteral("driveSpeedResults");
// With the reserve that `runTest` adds, a target needs more than 2560 MiB free.
constexpr int kTestSizeMB = 512;

} // namespace

// Each service left empty is replaced by the platform's own. The references are kept, not copies,
// so services passed in must outlive the tester.
DiskSpeedTester::DiskSpeedTester(Services services, QObject* parent)
    : QObject(parent),
      volumes_(services.volumes ? *services.volumes : VolumeSource::system()),
      devices_(services.devices ? *services.devices : BlockDevices::system()),
      clock_(services.clock ? *services.clock : Clock::system()),
      defaults_(services.defaults ? *services.defaults : Defaults::shared()),
      queues_(std::move(services.queues)),
      rotationalRates_(services.rotationalRates ? std::move(services.rotationalRates)
                                                : std::function<QList<int>()>([] { return QList<int>(); })),
      runTest_(services.runTest ? std::move(services.runTest)
                                : TestRunner([this](int sizeMB, const QString& folder, const Progress& progress) {
                                      // Uses the members rather than `services`, which is gone by
                                      // the time a test runs.
                                      return runTest(sizeMB, folder, progress, volumes_, clock_);
                                  })),
      cachesFolder_(services.cachesFolder.isEmpty()
                        ? QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        : services.cachesFolder) {
    // Needs `defaults_`, so it comes after the initialisers; it also has to precede the first
    // refresh, which looks for volumes without a result.
    loadResults();
}

DiskSpeedTester::~DiskSpeedTester() = default;

DiskSpeedTester& DiskSpeedTester::shared() {
    static DiskSpeedTester tester{Services{}};
    return tester;
}

// May be called again each time the card appears: the timer is made only once, while the lists are
// read afresh.
void DiskSpeedTester::start() {
    startLiveTimer();
    queues_.background([this] {
        QList<DriveInfo> drives = listDrives(devices_, rotationalRates_);
        QList<SpeedTarget> targets = listTargets(volumes_, cachesFolder_);
        queues_.main(this, [this, drives = std::move(drives), targets = std::move(targets)]() mutable {
            applyRefresh(std::move(drives), std::move(targets));
        });
    });
}

// Publishes the new lists first, then schedules the volumes that have no stored result. A volume
// whose test failed has none either, so it is tried again at the next refresh.
void DiskSpeedTester::applyRefresh(QList<DriveInfo> drives, QList<SpeedTarget> targets) {
    drives_ = std::move(drives);
    targets_ = std::move(targets);
    emit changed();
    QList<SpeedTarget> untested;
    for (const SpeedTarget& t : std::as_const(targets_))
        if (!results_.contains(t.id)) untested << t;
    if (untested.isEmpty()) return;
    queues_.after(2.0, this, [this, untested] {
        // A run in progress is not extended.
        if (testingID_) return;
        queue_ = untested;
        runNext();
    });
}

// Reads the volumes again before testing, so one attached since the last refresh is included and
// one removed is not.
void DiskSpeedTester::testAll() {
    if (testingID_) return;
    queues_.background([this] {
        QList<SpeedTarget> targets = listTargets(volumes_, cachesFolder_);
        queues_.main(this, [this, targets = std::move(targets)] {
            targets_ = targets;
            emit changed();
            // Checked a second time because a run may have started, for instance from the delayed
            // start, while the volumes were being listed.
            if (testingID_) return;
            queue_ = targets_;
            runNext();
        });
    });
}

// Starts the next test or, with the queue empty, ends the run by clearing `testingID_`, which lets
// another one begin.
void DiskSpeedTester::runNext() {
    if (queue_.isEmpty()) {
        testingID_.reset();
        status_.clear();
        emit changed();
        return;
    }
    const SpeedTarget target = queue_.takeFirst();
    testingID_ = target.id;
    status_ = target.volumeName + QStringLiteral(": writing…");
    emit changed();
    queues_.background([this, target] {
        // The test calls this from the background, so the status line is handed to the main queue
        // instead of being set here.
        const Progress progress = [this, name = target.volumeName](const QString& text) {
            queues_.main(this, [this, line = name + QStringLiteral(": ") + text] {
                status_ = line;
                emit changed();
            });
        };
        // A new home may have no cache folder yet: it is made, as the desktop would.
        const Outcome outcome = target.folder != cachesFolder_ || makeFolder(target.folder)
                                    ? runTest_(kTestSizeMB, target.folder, progress)
                                    : Outcome{couldNotWriteText(), 0, 0};
        queues_.main(this, [this, target, outcome] { finishTest(target, outcome); });
    });
}

// A failure leaves an earlier result in place beside the new error; a success replaces the result
// and clears the error. Either way the run goes on, so one bad volume does not stop the rest.
void DiskSpeedTester::finishTest(const SpeedTarget& target, const Outcome& outcome) {
    if (outcome.failure) {
        errors_.insert(target.id, *outcome.failure);
    } else {
        // `DriveSpeedResult` takes the read speed first, while `Outcome` holds the write speed
        // first.
        results_.insert(target.id, DriveSpeedResult{outcome.readMBps, outcome.writeMBps, clock_.now()});
        errors_.remove(target.id);
        saveResults();
    }
    emit changed();
    runNext();
}

// Looks the startup volume up in the current target list, so a stored result stays out of reach
// until a listing has arrived.
std::optional<DriveSpeedResult> DiskSpeedTester::startupResult() const {
    for (const SpeedTarget& t : targets_)
        if (t.isStartup) {
            const auto it = results_.find(t.id);
            return it != results_.end() ? std::optional<DriveSpeedResult>(*it) : std::nullopt;
        }
    return std::nullopt;
}

void DiskSpeedTester::startLiveTimer() {
    if (liveTimer_) return;
    // Takes the baseline at once, so the first timer tick a second later can already give rates.
    sampleLive();
    liveTimer_ = new QTimer(this);
    liveTimer_->setInterval(1000);
    connect(liveTimer_, &QTimer::timeout, this, &DiskSpeedTester::sampleLive);
    liveTimer_->start();
}

// Turns the drives' running byte counters into rates by comparing them with the previous sample.
// Only the differences matter, so the first call just stores a baseline.
void DiskSpeedTester::sampleLive() {
    QHash<QString, std::pair<std::uint64_t, std::uint64_t>> totals;
    for (const BlockDevices::Counters& c : devices_.ioCounters()) {
        QString name = trimHorizontalSpace(c.model);
        if (name.isEmpty()) name = QStringLiteral("Disk");
        // Drives with the same model name share one entry, and their bytes are added up.
        auto& sum = totals[name];
        sum.first += c.readBytes;
        sum.second += c.writtenBytes;
    }
    const std::uint64_t now = clock_.uptimeNanos();
    // Zero means no sample yet. Requiring a later time also keeps the unsigned subtraction from
    // wrapping and `dt` above zero.
    if (lastTotalsTime_ != 0 && lastTotalsTime_ < now) {
        const double dt = double(now - lastTotalsTime_) / 1e9;
        QHash<QString, std::pair<double, double>> rates;
        for (auto it = totals.begin(); it != totals.end(); ++it) {
            const auto previous = lastTotals_.find(it.key());
            // A drive that was not in the last sample has nothing to compare with; it gets its
            // rate from the next one.
            if (previous == lastTotals_.end()) continue;
            // Counters that went down (a drive attached again) give no rate this time.
            if (it->first < previous->first || it->second < previous->second) continue;
            // A counter that rose from 10,000,000 to 25,000,000 bytes in 1.5 s gives 10,000,000
            // bytes per second.
            rates.insert(it.key(), {double(it->first - previous->first) / dt, double(it->second - previous->second) / dt});
        }
        // Replaces the whole table, so a drive that is gone or gave no rate this time drops out.
        live_ = rates;
        emit changed();
    }
    lastTotals_ = totals;
    lastTotalsTime_ = now;
}

// Reads the table into a local copy and takes it over only at the end: an entry of the wrong type
// rejects the whole table and leaves `results_` as it was.
void DiskSpeedTester::loadResults() {
    const QVariant stored = defaults_.value(kResultsKey);
    if (stored.metaType().id() != QMetaType::QVariantMap) return;
    const QVariantMap table = stored.toMap();
    QHash<QString, DriveSpeedResult> loaded;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->metaType().id() != QMetaType::QVariantMap) return;
        const QVariantMap entry = it->toMap();
        for (const QVariant& n : entry)
            if (!isNumberVariant(n)) return;
        // An entry lacking one of the speeds is skipped alone; the others still load.
        if (!entry.contains(QStringLiteral("read")) || !entry.contains(QStringLiteral("write"))) continue;
        // A missing date becomes 0, which loads as the start of 1970 in UTC.
        const double date = entry.value(QStringLiteral("date"), 0.0).toDouble();
        // Seconds beyond what a date holds (their milliseconds overflow) count as missing.
        const qint64 ms = std::abs(date) < 4e15 ? qint64(date * 1000) : 0;
        loaded.insert(it.key(), DriveSpeedResult{entry.value(QStringLiteral("read")).toDouble(),
                                                 entry.value(QStringLiteral("write")).toDouble(),
                                                 QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())});
    }
    results_ = loaded;
}

// Writes the whole table in the form `loadResults` expects. Dates are stored as seconds with a
// fraction, so 1500 ms is saved as 1.5.
void DiskSpeedTester::saveResults() {
    QVariantMap table;
    for (auto it = results_.begin(); it != results_.end(); ++it)
        table.insert(it.key(), QVariantMap{{QStringLiteral("read"), it->readMBps},
                                           {QStringLiteral("write"), it->writeMBps},
                                           {QStringLiteral("date"), double(it->date.toMSecsSinceEpoch()) / 1000.0}});
    defaults_.setValue(kResultsKey, table);
}

QVariantList DiskSpeedTester::drivesVariant() const { return variantList(drives_); }

QVariantList DiskSpeedTester::targetsVariant() const { return variantList(targets_); }

} // namespace tavimo
