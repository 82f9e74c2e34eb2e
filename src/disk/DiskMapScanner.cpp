/*
 * Takes a scan from its start to the finished advice and holds the results that views read.
 * startScan plans the mounts and walks the tree on the background queue, finishScan stores the
 * tree and totals on the main queue, and runAdvice goes to the background once more for
 * suggestions and growth. The two sides meet in ScanState, whose counters are read under its lock
 * and whose cancel flag is atomic. Paths moved away while a scan or the advice is running are set
 * aside and dealt with when that stage ends. Each published change is announced with changed().
 */
#include "disk/DiskMapScanner.h"

#include "disk/DiskAdvisor.h"
#include "disk/DisplayPath.h"
#include "disk/ScanState.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileFacts.h"
#include "platform/AppSupportFolder.h"
#include "platform/FilePreview.h"
#include "platform/FileUseDates.h"
#include "platform/FolderReader.h"
#include "platform/Trash.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <algorithm>
#include <utility>

namespace tavimo {

namespace {

// The advisor used when the services bring none. Without recordHistory the growth fields stay
// empty, and runAdvice then leaves the growth already stored as it is.
DiskMapScanner::Advice adviseWithDiskAdvisor(const MapNode::Ptr& root, const ScanTarget& target, bool recordHistory,
                                             const DiskAdvisor::Context& context) {
    DiskMapScanner::Advice advice;
    advice.suggestions = DiskAdvisor::suggestions(root, context);
    if (recordHistory) {
        DiskAdvisor::GrowthReport report = DiskAdvisor::growth(*root, target.id, context);
        advice.growthSince = report.since;
        advice.growth = std::move(report.growth);
    }
    return advice;
}

// An empty optional becomes an invalid QVariant, which keeps "not known" apart from a real 0.
template <typename T>
QVariant optionalVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

// What the background end of a scan hands to the main thread.
struct DiskMapScanner::Finish {
    // Monotonic time the scan started.
    std::uint64_t start = 0;
    // Used space the tree does not account for. Unset for targets other than the startup disk, for
    // a stopped scan, and when a counted volume's capacity can't be read.
    std::optional<std::int64_t> hiddenBytes;
};

// Each service left out is replaced by the system's own. pending_ wraps the queues here, so it has
// to be declared before queues_ in the class: members are initialised in declaration order,
// whatever the order of this list.
DiskMapScanner::DiskMapScanner(Services services, QObject* parent)
    : QObject(parent),
      volumes_(services.volumes ? *services.volumes : VolumeSource::system()),
      folders_(services.folders ? *services.folders : FolderReader::system()),
      files_(services.files ? *services.files : FileFacts::system()),
      trash_(services.trash ? *services.trash : Trash::system()),
      preview_(services.preview ? *services.preview : FilePreview::system()),
      bundles_(services.bundles ? *services.bundles : BundleInfo::system()),
      clock_(services.clock ? *services.clock : Clock::system()),
      defaults_(services.defaults ? *services.defaults : Defaults::shared()),
      dates_(services.dates ? *services.dates : FileUseDates::system()),
      home_(QDir::cleanPath(services.home.isEmpty() ? QDir::homePath() : services.home)),
      historyFolder_(services.historyFolder.isEmpty() ? appSupportFolder() + QStringLiteral("/Disk history")
                                                      : services.historyFolder),
      queues_(pending_.guard(std::move(services.queues))),
      advise_(services.advise ? std::move(services.advise) : Advisor(adviseWithDiskAdvisor)) {}

DiskMapScanner::~DiskMapScanner() {
    // A running scan stops at its next folder, so the wait below is short.
    stopScan();
    // Queued work uses the plain `this` pointer, so this has to run in the destructor's body,
    // while the members still exist.
    pending_.close();
}

DiskMapScanner& DiskMapScanner::shared() {
    static DiskMapScanner scanner{Services{}};
    return scanner;
}

// Takes effect at the next startScan; a running scan works on its own copy of the target.
void DiskMapScanner::setSelectedTargetID(const QString& id) {
    if (id == selectedTargetID_) return;
    selectedTargetID_ = id;
    emit changed();
}

void DiskMapScanner::setCurrent(MapNode::Ptr node) {
    if (node == current_) return;
    current_ = std::move(node);
    emit changed();
}

void DiskMapScanner::setCollected(std::vector<MapNode::Ptr> nodes) {
    collected_ = std::move(nodes);
    emit changed();
}

// Does nothing while a scan is running. A stopped scan counts as running until finishScan has been
// called for it on the main queue.
void DiskMapScanner::startScan() {
    if (isScanning_) return;
    const auto selected = std::find_if(targets_.begin(), targets_.end(),
                                       [this](const ScanTarget& t) { return t.id == selectedTargetID_; });
    // With no match, for example before the first refreshTargets has delivered, the startup disk
    // is scanned.
    const ScanTarget target = selected != targets_.end()
                                  ? *selected
                                  : ScanTarget{QStringLiteral("/"), QStringLiteral("Home"), QStringLiteral("/"),
                                               QStringLiteral("house"), 0, 0, Kind::main};
    // Called from the scan's worker threads, so it only prepares the text and leaves the members
    // to the main queue. The count is a progress figure that leaves out the folder just listed;
    // finishScan sets the final one.
    auto report = [this](std::int64_t files, const QString& folder) {
        queues_.main(this, [this, files, text = displayPath(folder, home_)] {
            scannedFiles_ = files;
            scanningFolder_ = text;
            emit changed();
        });
    };
    // Shared, because the background work needs the state while stopScan reaches it from
    // scanState_.
    auto state = std::make_shared<ScanState>(settingsFor(target.kind, hasSpinningDisk_()), folders_, files_, clock_,
                                             std::move(report));
    scanState_ = state;

    // root_ and current_ are not reset here, so the previous tree stays until a scan completes,
    // and a stopped scan leaves it in place.
    isScanning_ = true;
    scannedFiles_ = 0;
    unreadableFolders_ = 0;
    message_.reset();
    collected_.clear();
    suggestions_.clear();
    growth_.clear();
    growthSince_.reset();
    kindTotals_.clear();
    kindBytes_ = {};
    cloudLocalBytes_.reset();
    hiddenBytes_.reset();
    emit changed();

    const std::uint64_t start = clock_.uptimeNanos();
    queues_.background([this, state, target, start] {
        // The workers read the plan without a lock, so it has to be complete before scanTree
        // starts them.
        state->plan = planMounts(volumes_, target, home_);
        MapNode::Ptr root = scanTree(QDir::cleanPath(target.url), target.name, *state);
        Finish finish;
        finish.start = start;
        if (target.kind == Kind::main && !state->cancelled.load()) {
            // The used space of the startup disk's volumes that the tree stands for.
            std::optional<std::int64_t> used = 0;
            for (const QString& volume : state->plan.counted) {
                const std::optional<VolumeSource::Capacity> c = volumes_.capacity(volume);
                // One unreadable capacity makes the whole sum unknown, and later volumes can't
                // bring it back. A partial sum would make the hidden space look too small.
                used = c && used ? std::optional<std::int64_t>(*used + c->used) : std::nullopt;
            }
            // With 500 GB used and 460 GB in the tree, 40 GB are hidden. Files can change during
            // the walk, so a tree larger than the used space gives 0 and not a negative size.
            if (used) finish.hiddenBytes = std::max<std::int64_t>(0, *used - root->size);
        }
        queues_.main(this, [this, state, root = std::move(root), target, finish] {
            finishScan(state, root, target, finish);
        });
    });
    refreshPurgeable();
}

// Runs on the main queue for completed and stopped scans alike. The scanning state is cleared
// first in both cases; only a completed scan goes on to replace the tree and ask for advice.
void DiskMapScanner::finishScan(const std::shared_ptr<ScanState>& state, const MapNode::Ptr& root,
                                const ScanTarget& target, const Finish& finish) {
    // The workers are done; the lock only keeps the rule that these fields are read under it.
    std::array<std::int64_t, 8> kinds;
    std::int64_t localBytes = 0;
    {
        std::lock_guard guard(state->lock);
        scannedFiles_ = state->filesCounted;
        unreadableFolders_ = state->unreadable;
        kinds = state->kinds;
        localBytes = state->localBytes;
    }
    isScanning_ = false;
    scanState_.reset();
    scanningFolder_.clear();
    // Emptied before the check for a stop, so paths noted during a stopped scan don't carry over
    // into the next one.
    const QStringList movedMeanwhile = std::exchange(movedWhileScanning_, {});
    if (state->cancelled.load()) {
        message_ = QStringLiteral("Scan stopped.");
        emit changed();
        return;
    }
    scanSeconds_ = double(clock_.uptimeNanos() - finish.start) / 1e9;
    root_ = root;
    current_ = root;
    kindBytes_ = kinds;
    // No advisor reads the new tree yet.
    cutOut(root, movedMeanwhile);
    publishKindTotals();
    // Cloud scans size files by their full length, so the tree can be larger than what is on this
    // disk. The allocated bytes summed beside it tell how much is stored locally.
    if (target.kind == Kind::cloud) cloudLocalBytes_ = localBytes;
    if (target.kind == Kind::main) hiddenBytes_ = finish.hiddenBytes;
    emit changed();
    runAdvice(root, target, true);
}

// Only raises the flag and returns at once. The workers see it at their next folder or entry, and
// finishScan then reports the stop.
void DiskMapScanner::stopScan() {
    if (scanState_) scanState_->cancelled.store(true);
}

// Building the list checks paths on disk, so it happens in the background; targets_ itself is
// replaced only on the main queue.
void DiskMapScanner::refreshTargets() {
    queues_.background([this] {
        QList<ScanTarget> targets = buildTargets(volumes_, home_);
        queues_.main(this, [this, targets = std::move(targets)] {
            targets_ = targets;
            emit changed();
        });
    });
}

void DiskMapScanner::refreshPurgeable() {
    queues_.background([this] {
        const std::optional<std::int64_t> bytes = purgeableSpace(volumes_);
        queues_.main(this, [this, bytes] {
            purgeableBytes_ = bytes;
            emit changed();
        });
    });
}

// Runs may overlap, so they are counted: with two under way, the first to end takes adviceRuns_
// from 2 to 1 and isThinking_ stays true until the second brings it to 0.
void DiskMapScanner::runAdvice(const MapNode::Ptr& root, const ScanTarget& target, bool recordHistory) {
    lastTarget_ = target;
    isThinking_ = true;
    ++adviceRuns_;
    emit changed();
    // The removal rule reads the targets as they are now, not as a later refresh leaves them.
    DiskAdvisor::Context context{home_, clock_.now(), &dates_,
                                 [home = home_, targets = targets_, &bundles = bundles_](const QString& path) {
                                     return canRemove(path, home, targets, bundles);
                                 },
                                 historyFolder_};
    // Holding `root` keeps the tree alive for the advisor even if a new scan replaces root_ in the
    // meantime.
    queues_.background([this, root, target, recordHistory, context = std::move(context)] {
        Advice advice = advise_(root, target, recordHistory, context);
        std::optional<std::int64_t> free;
        if (recordHistory)
            if (const std::optional<VolumeSource::Capacity> c = volumes_.capacity(QStringLiteral("/")))
                free = c->availableForImportantUse;
        queues_.main(this, [this, root, recordHistory, advice = std::move(advice), free] {
            // The stored history is the settings store's, which lives on the main thread.
            if (recordHistory) DiskAdvisor::recordFreeSpace(defaults_, clock_, free);
            if (--adviceRuns_ == 0) isThinking_ = false;
            // A tree replaced meanwhile makes this advice stale.
            if (root_ == root) {
                suggestions_ = advice.suggestions;
                // A run without history brings no growth, and copying its empty fields would wipe
                // what the scan found.
                if (recordHistory) {
                    growth_ = advice.growth;
                    growthSince_ = advice.growthSince;
                }
            }
            emit changed();
            // Waits until no run is left, since an advisor may still be reading the tree. The list
            // is emptied before the call, so each path is handed over once.
            if (!isThinking_) forgetTrashed(std::exchange(movedWhileThinking_, {}));
        });
    });
}

// Rebuilds the list from kindBytes_, so it has to be called again whenever those change. Kinds
// without bytes are left out, and kinds of equal size stay in id order.
void DiskMapScanner::publishKindTotals() {
    kindTotals_.clear();
    for (int id = 0; id < 8; ++id)
        if (kindBytes_[id] > 0) kindTotals_ << KindTotal{id, kindNames()[id], kindBytes_[id]};
    std::stable_sort(kindTotals_.begin(), kindTotals_.end(),
                     [](const KindTotal& a, const KindTotal& b) { return a.bytes > b.bytes; });
}

QVariantList DiskMapScanner::targetsVariant() const {
    QVariantList list;
    for (const ScanTarget& t : targets_) list << QVariant::fromValue(t);
    return list;
}

QVariantList DiskMapScanner::kindTotalsVariant() const {
    QVariantList list;
    for (const KindTotal& k : kindTotals_) list << QVariant::fromValue(k);
    return list;
}

QVariant DiskMapScanner::scanSecondsVariant() const { return optionalVariant(scanSeconds_); }
QVariant DiskMapScanner::purgeableBytesVariant() const { return optionalVariant(purgeableBytes_); }
QVariant DiskMapScanner::cloudLocalBytesVariant() const { return optionalVariant(cloudLocalBytes_); }
QVariant DiskMapScanner::hiddenBytesVariant() const { return optionalVariant(hiddenBytes_); }

} // namespace tavimo
