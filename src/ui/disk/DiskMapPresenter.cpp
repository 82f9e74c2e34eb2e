/*
 * Feeds the disk map card from the scanner and sends the card's clicks back to it. The getters
 * cache nothing: they read the scanner or the geek flag anew and leave the wording to the
 * functions of DiskMapText. Which sections show is decided in sections() alone, and the matching
 * show getters pick one field each from its result. Tree nodes travel to QML and back as
 * MapNodeRef values, so the actions unwrap and check them before the scanner's current node is
 * changed.
 */
#include "ui/disk/DiskMapPresenter.h"

#include "disk/DiskMapScanner.h"
#include "platform/FullDiskAccess.h"
#include "ui/disk/MapNodeRef.h"

#include <algorithm>

namespace tavimo {

DiskMapPresenter::DiskMapPresenter(QObject* parent) : QObject(parent) {}

QObject* DiskMapPresenter::scannerObject() const { return scanner(); }

// One emit is enough for a new scanner: every property but the constant hasAccessPage notifies
// through changed, so QML reads them all again.
void DiskMapPresenter::setScanner(QObject* scanner) {
    if (scanner_.set(scanner)) emit changed();
}

DiskMapScanner* DiskMapPresenter::scanner() const { return scanner_.get(); }

void DiskMapPresenter::setGeek(bool geek) {
    // Writing the same value back must stay silent, or QML would rebuild all rows and texts for
    // nothing.
    if (geek == geek_) return;
    geek_ = geek;
    emit changed();
}

namespace {

// Returns a pointer into the scanner's target list, so use it at once and don't keep it past a
// change of that list. Null means that the selected id is not in the list, which scanButtonTitle
// turns into a plain "Scan".
const ScanTarget* selectedTarget(const DiskMapScanner& s) {
    const auto& targets = s.targets();
    const auto it = std::find_if(targets.begin(), targets.end(),
                                 [&s](const ScanTarget& t) { return t.id == s.selectedTargetID(); });
    return it != targets.end() ? &*it : nullptr;
}

} // namespace

// Gathers the scanner's state into plain flags and counts, so that the rules themselves can sit in
// diskMapSections without a scanner. Built anew for each show getter that asks.
DiskMapSections DiskMapPresenter::sections() const {
    const DiskMapScanner& s = *scanner();
    DiskMapCardState state;
    state.geek = geek_;
    state.scanning = s.isScanning();
    state.hasRoot = bool(s.root());
    state.hasCurrent = bool(s.current());
    state.hasScanSeconds = s.scanSeconds().has_value();
    state.targetCount = int(s.targets().size());
    state.unreadableFolders = s.unreadableFolders();
    state.collectorEmpty = s.collected().empty();
    state.hasMessage = s.message().has_value();
    // One row is enough to open the hidden-space section. With 50,000,000 hidden bytes, no cloud
    // figure and no purgeable space, both texts are empty and this is false.
    state.hiddenRows = !notInMapText().isEmpty() || !downloadedText().isEmpty() || s.hasPurgeableSpace();
    return diskMapSections(state);
}

QString DiskMapPresenter::title() const { return diskMapTitle(geek_); }

QString DiskMapPresenter::scannedInText() const {
    const std::optional<double> seconds = scanner()->scanSeconds();
    // The tavimo:: is needed: inside the class the bare name finds the member, which takes no
    // argument. The same holds for the other getters that share a name with a text function.
    return seconds ? tavimo::scannedInText(*seconds) : QString();
}

QVariantList DiskMapPresenter::targets() const {
    QVariantList rows;
    const DiskMapScanner& s = *scanner();
    // The id in a row is what selectTarget takes back. The keys are read by name from QML, so a
    // renamed key must change there too.
    for (const ScanTarget& t : s.targets())
        rows << QVariantMap{{QStringLiteral("id"), t.id},
                            {QStringLiteral("name"), t.name},
                            {QStringLiteral("icon"), t.icon},
                            {QStringLiteral("kindLabel"), scanTargetKindLabel(t.kind)},
                            {QStringLiteral("freeText"), scanTargetFreeText(t)},
                            {QStringLiteral("selected"), t.id == s.selectedTargetID()},
                            {QStringLiteral("accessibleName"), scanTargetAccessibleName(t)}};
    return rows;
}

bool DiskMapPresenter::scanning() const { return scanner()->isScanning(); }

QString DiskMapPresenter::scanButtonTitle() const {
    const DiskMapScanner& s = *scanner();
    return tavimo::scanButtonTitle(s.isScanning(), selectedTarget(s), bool(s.root()));
}

QString DiskMapPresenter::scanButtonTip() const { return tavimo::scanButtonTip(scanning()); }
QString DiskMapPresenter::scanButtonSymbol() const { return tavimo::scanButtonSymbol(scanning()); }
QString DiskMapPresenter::progressText() const { return scanProgressText(scanner()->scannedFiles()); }
QString DiskMapPresenter::scanningFolder() const { return scanner()->scanningFolder(); }
QString DiskMapPresenter::hint() const { return diskMapEmptyHint(geek_); }
QString DiskMapPresenter::accessText() const { return unreadableFoldersText(scanner()->unreadableFolders(), hasFullDiskAccessPage()); }
bool DiskMapPresenter::hasAccessPage() { return hasFullDiskAccessPage(); }
QVariant DiskMapPresenter::current() const { return MapNodeRef::wrap(scanner()->current()); }
int DiskMapPresenter::treeRevision() const { return scanner()->treeRevision(); }
QVariant DiskMapPresenter::root() const { return MapNodeRef::wrap(scanner()->root()); }

// The four breadcrumb getters each work out the whole breadcrumb from the same two inputs, so
// their answers agree as long as the scanner's state stays the same between the reads.
bool DiskMapPresenter::showBreadcrumb() const {
    return diskMapBreadcrumb(scanner()->current().get(), bool(scanner()->root())).shown;
}
QString DiskMapPresenter::backTitle() const {
    return diskMapBreadcrumb(scanner()->current().get(), bool(scanner()->root())).backTitle;
}
QString DiskMapPresenter::currentName() const {
    return diskMapBreadcrumb(scanner()->current().get(), bool(scanner()->root())).currentName;
}
bool DiskMapPresenter::showHouse() const {
    return diskMapBreadcrumb(scanner()->current().get(), bool(scanner()->root())).showsHouse;
}

QString DiskMapPresenter::notInMapText() const { return notInMapValue(scanner()->hiddenBytes()).value_or(QString()); }
QString DiskMapPresenter::downloadedText() const {
    return downloadedValue(scanner()->cloudLocalBytes(), scanner()->root().get()).value_or(QString());
}
QString DiskMapPresenter::purgeableText() const { return purgeableValue(scanner()->purgeableBytes()); }
bool DiskMapPresenter::showPurgeable() const { return scanner()->hasPurgeableSpace(); }
QString DiskMapPresenter::notInMapTip() const { return tavimo::notInMapTip(scanner()->hasPurgeableSpace()); }
QString DiskMapPresenter::message() const { return scanner()->message().value_or(QString()); }

bool DiskMapPresenter::showScannedIn() const { return sections().scannedIn; }
bool DiskMapPresenter::showTargetList() const { return sections().targetList; }
bool DiskMapPresenter::showProgress() const { return sections().progress; }
bool DiskMapPresenter::showAdvice() const { return sections().advice; }
bool DiskMapPresenter::showMap() const { return sections().map; }
bool DiskMapPresenter::showHint() const { return sections().hint; }
bool DiskMapPresenter::showAccess() const { return sections().access; }
bool DiskMapPresenter::showCollector() const { return sections().collector; }
bool DiskMapPresenter::showHiddenSpace() const { return sections().hiddenSpace; }
bool DiskMapPresenter::showMessage() const { return sections().message; }

void DiskMapPresenter::appeared() {
    scanner()->refreshTargets();
    scanner()->refreshPurgeable();
}

void DiskMapPresenter::selectTarget(const QString& id) { scanner()->setSelectedTargetID(id); }

// Decides by the scanner's state at the moment of the click, not by the title the button last
// showed.
void DiskMapPresenter::scanOrStop() {
    DiskMapScanner& s = *scanner();
    if (s.isScanning()) {
        s.stopScan();
        return;
    }
    // Simple mode has no target list, so a disk chosen earlier in geek mode would be scanned
    // unseen. The id has to be set before startScan, which takes no target of its own.
    if (!geek_) s.setSelectedTargetID(QStringLiteral("/"));
    s.startScan();
}

void DiskMapPresenter::openNode(const QVariant& node) {
    const MapNode::Ptr n = MapNodeRef::unwrap(node);
    // An empty folder would open as a map with nothing in it, so it is turned away here along with
    // files and null values.
    if (n && n->isFolder && !n->children.empty()) scanner()->setCurrent(n);
}

void DiskMapPresenter::goUp() {
    const MapNode::Ptr& current = scanner()->current();
    if (!current) return;
    // The link to the parent is weak, so at the top of the tree, or once the parent is gone,
    // lock() gives null and nothing moves. The parent is held in its own pointer before
    // setCurrent, and `current` is not read after that call.
    if (MapNode::Ptr parent = current->parent.lock()) scanner()->setCurrent(std::move(parent));
}

// Unlike openNode, this takes any node that unwraps, files and empty folders included; only a null
// one is ignored.
void DiskMapPresenter::showNode(const QVariant& node) {
    if (MapNode::Ptr n = MapNodeRef::unwrap(node)) scanner()->setCurrent(std::move(n));
}

void DiskMapPresenter::showParent() { goUp(); }

// Jumps to the top in one step, however deep the shown folder is. showHouse is true only while
// there is a root to go to.
void DiskMapPresenter::showRoot() { scanner()->setCurrent(scanner()->root()); }

void DiskMapPresenter::openAccessSettings() { openFullDiskAccessSettings(); }

} // namespace tavimo
