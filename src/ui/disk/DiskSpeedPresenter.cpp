/*
 * Turns the state of a disk speed tester into rows, a running flag and a status text for a card,
 * and hands the card's commands back to the tester. Each getter reads through tester(), which
 * prefers the tester handed in and falls back to the shared one. Nothing is cached here, so a
 * single changed signal tells the view to read it all again.
 */
#include "ui/disk/DiskSpeedPresenter.h"

#include "disk/DiskSpeedTester.h"
#include "ui/disk/DiskSpeedText.h"

#include <QLocale>

namespace tavimo {

namespace {

constexpr double kMiB = 1'048'576;
const QString kSeparator = QStringLiteral(" · ");

// The moment is converted to local time once and then split, so date and time agree: 23:30 UTC
// shows as 1:30 on the next day at UTC+2.
QString testedText(const QDateTime& date) {
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return QStringLiteral("Tested ") + locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) +
           QStringLiteral(" at ") + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

DiskSpeedPresenter::DiskSpeedPresenter(QObject* parent) : QObject(parent) {}

DiskSpeedTester& DiskSpeedPresenter::tester() const { return tester_ ? *tester_ : DiskSpeedTester::shared(); }

QObject* DiskSpeedPresenter::testerObject() const { return &tester(); }

// Null or an object of another type casts to null, and tester() then falls back to the shared one.
// Setting the same tester again returns early, which avoids a second connection.
void DiskSpeedPresenter::setTester(QObject* object) {
    auto* t = qobject_cast<DiskSpeedTester*>(object);
    if (t == tester_) return;
    if (tester_) disconnect(tester_, nullptr, this, nullptr);
    tester_ = t;
    if (tester_) connect(tester_, &DiskSpeedTester::changed, this, &DiskSpeedPresenter::changed);
    emit changed();
}

QVariantList DiskSpeedPresenter::rows() const {
    const DiskSpeedTester& t = tester();
    QVariantList rows;
    // Until targets are known the rows carry five keys only, so a delegate has to look at "kind"
    // before it reads the speed keys.
    if (t.targets().isEmpty()) {
        for (const DriveInfo& d : t.drives())
            rows << QVariantMap{{"kind", "drive"}, {"id", d.id()}, {"icon", driveIcon(d)}, {"name", d.name},
                                {"details", driveDetails(d).join(kSeparator)}};
        return rows;
    }
    const bool run = t.testingID().has_value();
    for (const SpeedTarget& target : t.targets()) {
        const bool testing = t.testingID() == target.id;
        const auto result = t.results().find(target.id);
        const bool hasResult = result != t.results().end();
        const QString error = t.errors().value(target.id);
        std::pair<double, double> live{0, 0};
        // Live rates are kept by drive name, so two volumes on one drive show the same figures.
        // Without a name or an entry both stay 0, written "0.0 MB/s".
        if (target.driveName) live = t.live().value(*target.driveName, live);
        auto cell = [&](double DriveSpeedResult::*speed) {
            return speedCellText(testing, hasResult ? std::optional<double>((*result).*speed) : std::nullopt,
                                 !error.isEmpty(), run);
        };
        rows << QVariantMap{
            {"kind", "target"},
            {"id", target.id},
            {"icon", targetIcon(target, t.drives())},
            {"name", target.volumeName},
            {"details", targetDetails(target, t.drives()).join(kSeparator)},
            {"testing", testing},
            {"nowRead", speedText(live.first / kMiB)},
            {"nowWrite", speedText(live.second / kMiB)},
            {"topRead", cell(&DriveSpeedResult::readMBps)},
            {"topWrite", cell(&DriveSpeedResult::writeMBps)},
            {"error", error},
            {"tested", error.isEmpty() && hasResult && !testing ? testedText(result->date) : QString()},
        };
    }
    return rows;
}

bool DiskSpeedPresenter::running() const { return tester().testingID().has_value(); }

QString DiskSpeedPresenter::status() const { return tester().status(); }

void DiskSpeedPresenter::appeared() {
    // The shared tester is made and followed only once a card without one of its own shows.
    if (!tester_ && !followsShared_) {
        // Keeps later appearances from connecting again, which would emit changed twice for one
        // change.
        followsShared_ = true;
        connect(&DiskSpeedTester::shared(), &DiskSpeedTester::changed, this, &DiskSpeedPresenter::changed);
        emit changed();
    }
    tester().start();
}

void DiskSpeedPresenter::testAll() { tester().testAll(); }

} // namespace tavimo
