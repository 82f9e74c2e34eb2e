/*
 * Shapes the cleaner's state into the texts, flags and rows of the disk tab and passes the tab's
 * actions on to the cleaner. Getters read the cleaner afresh and leave most wording and enabling
 * rules to DiskTabText. Rows that can be acted on carry an id or url, which comes back as the
 * argument of the action methods. Replaceable hooks stand in front of the forecast, the free-space
 * record, the file manager and the default app; where one is unset, the system's own is used.
 */
#include "ui/disk/DiskPanelPresenter.h"

#include "disk/DiskAdvisor.h"
#include "disk/DiskCleaner.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Clock.h"
#include "platform/DefaultApp.h"
#include "platform/Defaults.h"
#include "platform/FileReveal.h"
#include "platform/PathBytes.h"
#include "platform/VolumeSource.h"
#include "ui/disk/DiskTabText.h"
#include "ui/disk/FileIconProvider.h"

#include <QDir>
#include <QUrl>

namespace tavimo {

DiskPanelPresenter::DiskPanelPresenter(QObject* parent) : QObject(parent) {}

QObject* DiskPanelPresenter::cleanerObject() const { return cleaner(); }

void DiskPanelPresenter::setCleaner(QObject* cleaner) {
    // The cleaner is the source of nearly all values here, so a swap has to be announced for the
    // tab to read them again. When set() reports no change, nothing is sent.
    if (cleaner_.set(cleaner)) emit changed();
}

DiskCleaner* DiskPanelPresenter::cleaner() const { return cleaner_.get(); }

// Chosen at each call and not stored, so a replacement takes effect from the next reveal on.
FileReveal& DiskPanelPresenter::reveal() const { return reveal_ ? *reveal_ : FileReveal::system(); }

QString DiskPanelPresenter::freeText() const { return diskFreeText(cleaner()->freeBytes()); }
bool DiskPanelPresenter::nearlyFull() const { return diskNearlyFull(cleaner()->usedFraction()); }

QVariantList DiskPanelPresenter::breakdown() const {
    QVariantList list;
    // Each slice goes into the list as a StorageSlice value, not as a map of keys like the other
    // rows.
    for (const StorageSlice& s : cleaner()->breakdown()) list << QVariant::fromValue(s);
    return list;
}

qint64 DiskPanelPresenter::barTotal() const { return cleaner()->barTotal(); }
double DiskPanelPresenter::usedFraction() const { return cleaner()->usedFraction(); }

QString DiskPanelPresenter::forecast() const {
    // A hook that is set replaces the advisor completely: if it returns nothing, the text is empty
    // and the real forecast is not asked.
    if (forecast_) return forecast_().value_or(QString());
    return DiskAdvisor::fillForecast(Defaults::shared(), Clock::system()).value_or(QString());
}

bool DiskPanelPresenter::measuring() const { return cleaner()->isMeasuring(); }
// Depends on the slices alone, so a legend that is already there stays while a new measurement
// runs.
bool DiskPanelPresenter::showLegend() const { return !cleaner()->breakdown().isEmpty(); }
QString DiskPanelPresenter::captionText() const {
    return diskCaptionText(cleaner()->isMeasuring(), cleaner()->freeBytes(), cleaner()->totalBytes());
}
qint64 DiskPanelPresenter::legendFree() const { return legendFreeBytes(cleaner()->barTotal(), cleaner()->breakdown()); }

bool DiskPanelPresenter::scanning() const { return cleaner()->isScanning(); }
// An empty list during a scan only means that nothing has been found yet, so the scan has to be
// over before the tab says so.
bool DiskPanelPresenter::showNothing() const { return cleaner()->categories().isEmpty() && !cleaner()->isScanning(); }

QVariantList DiskPanelPresenter::categories() const {
    QVariantList list;
    // The id is what setSelected and revealCategory look for. Only the formatted size goes out, so
    // QML has no byte count to add up; totals come from the cleaner.
    for (const CleanupCategory& c : cleaner()->categories())
        list << QVariantMap{{QStringLiteral("id"), c.id},
                            {QStringLiteral("name"), c.name},
                            {QStringLiteral("icon"), c.icon},
                            {QStringLiteral("help"), c.help},
                            {QStringLiteral("sizeText"), byteCountText(c.size)},
                            {QStringLiteral("selected"), c.selected}};
    return list;
}

// The summary line belongs to Simple mode and needs at least one category to sum up.
bool DiskPanelPresenter::showSimpleLine() const { return !geek_ && !cleaner()->categories().isEmpty(); }
QString DiskPanelPresenter::simpleLine() const { return simpleCleanupLine(cleaner()->categories()); }
QString DiskPanelPresenter::simpleTip() const { return simpleCleanupTip(cleaner()->categories()); }
QString DiskPanelPresenter::cleanTitle() const {
    // The title depends on work in progress, the mode and the selected bytes. Whether the button
    // can be pressed is a separate rule below, which also takes a running scan into account.
    return cleanupButtonTitle(cleaner()->isWorking(), geek_, cleaner()->selectedBytes());
}
bool DiskPanelPresenter::cleanEnabled() const {
    return cleanupButtonEnabled(cleaner()->selectedBytes(), cleaner()->isWorking(), cleaner()->isScanning());
}
QStringList DiskPanelPresenter::confirmLines() const { return cleanupConfirmLines(cleaner()->categories()); }
QString DiskPanelPresenter::confirmQuestion() const { return cleanupConfirmQuestion(cleaner()->selectedBytes()); }

// The tavimo:: picks the free function; the bare name would find this member, which takes no
// argument. The next getter and bigFileActions need it for the same reason.
QString DiskPanelPresenter::trashSubtitle() const { return tavimo::trashSubtitle(cleaner()->trashSize()); }
bool DiskPanelPresenter::emptyTrashEnabled() const { return tavimo::emptyTrashEnabled(cleaner()->trashSize()); }

bool DiskPanelPresenter::finding() const { return cleaner()->isFindingBigFiles(); }
QString DiskPanelPresenter::checkedText() const { return filesCheckedText(cleaner()->filesChecked()); }
QString DiskPanelPresenter::findTitle() const { return findBigFilesTitle(!cleaner()->bigFiles().isEmpty()); }
bool DiskPanelPresenter::showFindCaption() const {
    // The caption gives way as soon as either list has an entry: no big files but one leftover
    // already hides it.
    return cleaner()->bigFiles().isEmpty() && cleaner()->leftovers().isEmpty();
}

QVariantList DiskPanelPresenter::folderTotals() const {
    QVariantList list;
    // These rows are for display only, so they carry no id or url for an action.
    for (const FolderTotal& t : cleaner()->folderTotals())
        list << QVariantMap{{QStringLiteral("name"), t.name},
                            {QStringLiteral("countText"), folderFileCountText(t.count)},
                            {QStringLiteral("sizeText"), byteCountText(t.size)}};
    return list;
}

QVariantList DiskPanelPresenter::leftovers() const {
    QVariantList list;
    for (const Leftover& l : cleaner()->leftovers())
        list << QVariantMap{{QStringLiteral("url"), l.url},
                            {QStringLiteral("name"), fileNameOf(l.url)},
                            {QStringLiteral("reason"), l.reason},
                            {QStringLiteral("sizeText"), byteCountText(l.size)},
                            {QStringLiteral("selected"), l.selected}};
    return list;
}

QString DiskPanelPresenter::leftoverTotalText() const { return byteCountText(cleaner()->leftoverBytes()); }
QString DiskPanelPresenter::leftoverMoveTitle() const { return leftoversMoveTitle(cleaner()->selectedLeftoverBytes()); }
bool DiskPanelPresenter::leftoverMoveEnabled() const { return cleaner()->selectedLeftoverBytes() != 0; }
QString DiskPanelPresenter::leftoverQuestion() const { return leftoversQuestion(cleaner()->selectedLeftoverBytes()); }

QVariantList DiskPanelPresenter::bigFiles() const {
    // The home folder is the same for all rows, so it is fetched once and passed to each folder
    // line.
    const QString& home = cleaner()->home();
    QVariantList list;
    for (const BigFile& f : cleaner()->bigFiles())
        list << QVariantMap{{QStringLiteral("url"), f.url},
                            {QStringLiteral("name"), fileNameOf(f.url)},
                            {QStringLiteral("folderLine"), bigFileFolderLine(f.url, home, f.isLibrary)},
                            {QStringLiteral("sizeText"), byteCountText(f.size)},
                            {QStringLiteral("isLibrary"), f.isLibrary},
                            {QStringLiteral("iconSource"), FileIconProvider::sourceFor(f.url)}};
    return list;
}

QString DiskPanelPresenter::message() const { return cleaner()->message().value_or(QString()); }

// Run when the tab comes on screen. diskTabAppearSteps picks the steps and their order from what
// is already loaded or running; this method only carries them out.
void DiskPanelPresenter::appeared() {
    DiskCleaner& c = *cleaner();
    // The four flags are read before the first step runs, so a scan started by one step can't
    // change which later steps follow.
    const QStringList steps = diskTabAppearSteps(!c.categories().isEmpty(), c.isScanning(), !c.breakdown().isEmpty(),
                                                 c.isMeasuring());
    for (const QString& step : steps) {
        // Steps are matched by their exact text. A name without a branch here is skipped silently,
        // so a new step in diskTabAppearSteps needs a branch as well.
        if (step == QLatin1String("recordFreeSpace")) {
            // The hook replaces both the reading of the volume and the recording.
            if (recordFreeSpace_) {
                recordFreeSpace_();
            } else {
                const auto root = VolumeSource::system().capacity(QStringLiteral("/"));
                // If the capacity of "/" can't be read, the advisor is still called, with an empty
                // optional in place of a number.
                DiskAdvisor::recordFreeSpace(Defaults::shared(), Clock::system(),
                                             root ? std::optional(root->availableForImportantUse) : std::nullopt);
            }
        } else if (step == QLatin1String("refreshCapacity")) {
            c.refreshCapacity();
        } else if (step == QLatin1String("scan")) {
            c.scan();
        } else if (step == QLatin1String("refreshTrash")) {
            c.refreshTrash();
        } else if (step == QLatin1String("measureStorage")) {
            c.measureStorage();
        }
    }
}

// Starts both jobs without asking diskTabAppearSteps what is already loaded, since here the user
// wants fresh figures. The trash size is left as it is.
void DiskPanelPresenter::rescan() {
    cleaner()->scan();
    cleaner()->measureStorage();
}

void DiskPanelPresenter::setSelected(const QString& id, bool selected) { cleaner()->setSelected(id, selected); }
void DiskPanelPresenter::cleanSelected() { cleaner()->cleanSelected(); }

// Looks the category up at the time of the click. If its id is no longer in the list, nothing is
// opened.
void DiskPanelPresenter::revealCategory(const QString& id) {
    for (const CleanupCategory& c : cleaner()->categories()) {
        if (c.id != id) continue;
        const QStringList paths = categoryRevealPaths(c.items);
        // One call with all the paths, so the category counts as a single reveal for opened_.
        opened_.reveal(reveal(), paths);
        return;
    }
}

void DiskPanelPresenter::emptyTrash() { cleaner()->emptyTrash(); }
void DiskPanelPresenter::refreshTrash() { cleaner()->refreshTrash(); }
void DiskPanelPresenter::findBigFiles() { cleaner()->findBigFiles(bigFileMinimum); }
void DiskPanelPresenter::setLeftoverSelected(const QString& url, bool selected) {
    cleaner()->setLeftoverSelected(url, selected);
}
void DiskPanelPresenter::trashSelectedLeftovers() { cleaner()->trashSelectedLeftovers(); }
// Takes the same way as revealCategory, with a list of one, so both report through opened_.
void DiskPanelPresenter::revealInFileManager(const QString& url) { opened_.reveal(reveal(), {url}); }

void DiskPanelPresenter::openFile(const QString& url) {
    // The hook gets the url string as it came from the row, while the default app gets it
    // converted by fileUrl.
    if (open_) open_(url);
    else openWithDefaultApp(fileUrl(url));
}

// The row hands back only a url, but the cleaner wants the whole entry, so it is looked up here. A
// url that has left the list in the meantime does nothing.
void DiskPanelPresenter::trashBigFile(const QString& url) {
    const QList<BigFile>& files = cleaner()->bigFiles();
    for (const BigFile& f : files)
        if (f.url == url) {
            const BigFile file = f;  // the call changes the list
            cleaner()->trashBigFile(file);
            // Leaving at once is required: the loop's iterators belong to the list that the call
            // has just changed.
            return;
        }
}

// Gives QML a plain word in place of the enum. The three strings are compared there by text, so
// they must stay in step with it.
QString DiskPanelPresenter::bigFileActions(bool isLibrary, const QString& pendingUrl, const QString& url) {
    switch (tavimo::bigFileActions(isLibrary, pendingUrl, url)) {
    case BigFileActions::library: return QStringLiteral("library");
    case BigFileActions::pending: return QStringLiteral("pending");
    case BigFileActions::normal: break;
    }
    // Stands after the switch so that a value without a case of its own also ends as "normal".
    return QStringLiteral("normal");
}

} // namespace tavimo
