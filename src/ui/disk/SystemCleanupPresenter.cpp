/*
 * Presents a system cleaner to QML as ready-made texts, flags and rows, and passes the user's
 * actions back to it. Every value is worked out from the cleaner at each read and none is kept
 * here, so the bindings depend on changed() to be read again. The wording and most enabling rules
 * sit in helper functions that get plain values, which leaves the getters to collect their inputs.
 */
#include "ui/disk/SystemCleanupPresenter.h"

#include "disk/SystemCleaner.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileReveal.h"
#include "platform/FullDiskAccess.h"
#include "ui/disk/SystemCleanupText.h"

namespace tavimo {

SystemCleanupPresenter::SystemCleanupPresenter(QObject* parent) : QObject(parent) {}

QObject* SystemCleanupPresenter::cleanerObject() const { return cleaner(); }

void SystemCleanupPresenter::setCleaner(QObject* cleaner) {
    // Swapping the cleaner can alter every value it feeds, so they share this one signal; it is
    // sent only when set reports true.
    if (cleaner_.set(cleaner)) emit changed();
}

SystemCleaner* SystemCleanupPresenter::cleaner() const { return cleaner_.get(); }

bool SystemCleanupPresenter::scanning() const { return cleaner()->isScanning(); }
bool SystemCleanupPresenter::showPurgeable() const { return cleaner()->hasPurgeableSpace(); }
QString SystemCleanupPresenter::purgeableText() const { return byteCountText(cleaner()->purgeableBytes()); }
QString SystemCleanupPresenter::freeTitle() const { return freePurgeableTitle(cleaner()->isFreeingPurgeable()); }
bool SystemCleanupPresenter::freeEnabled() const {
    return freePurgeableEnabled(cleaner()->isFreeingPurgeable(), cleaner()->purgeableBytes());
}
bool SystemCleanupPresenter::showAccess() const { return !cleaner()->hasFullDiskAccess(); }
bool SystemCleanupPresenter::hasItems() const { return !cleaner()->items().isEmpty(); }
bool SystemCleanupPresenter::showNothing() const {
    return showNothingToClean(cleaner()->items().isEmpty(), cleaner()->isScanning());
}

// Builds the rows afresh on each read as plain value maps. Editing a row in QML does not reach the
// cleaner: a selection has to go through setSelected with the row's id.
QVariantList SystemCleanupPresenter::items() const {
    QVariantList list;
    for (const SystemCleanupItem& item : cleaner()->items())
        list << QVariantMap{{QStringLiteral("id"), item.id},
                            {QStringLiteral("name"), item.name},
                            {QStringLiteral("icon"), item.icon},
                            {QStringLiteral("help"), item.help},
                            {QStringLiteral("sizeText"), systemItemSizeText(item.size)},
                            {QStringLiteral("selected"), item.selected},
                            {QStringLiteral("hasFiles"), !item.files.isEmpty()}};
    return list;
}

QString SystemCleanupPresenter::cleanTitle() const {
    return systemCleanButtonTitle(cleaner()->isCleaning(), cleaner()->selectedBytes());
}
bool SystemCleanupPresenter::cleanEnabled() const {
    const SystemCleaner& c = *cleaner();
    return systemCleanButtonEnabled(c.hasSelection(), c.isCleaning(), c.isScanning());
}
QStringList SystemCleanupPresenter::confirmLines() const { return systemConfirmationLines(cleaner()->items()); }
// The cleaner's message is optional; having none becomes an empty string, which QML can test
// directly.
QString SystemCleanupPresenter::message() const { return cleaner()->message().value_or(QString()); }

void SystemCleanupPresenter::appeared() {
    if (systemScanOnAppear(cleaner()->items().isEmpty(), cleaner()->isScanning())) cleaner()->scan();
}

// Asks for a scan whatever is already listed, unlike appeared, which first looks at the items and
// the scanning state.
void SystemCleanupPresenter::rescan() { cleaner()->scan(); }
void SystemCleanupPresenter::setSelected(const QString& id, bool selected) { cleaner()->setSelected(id, selected); }
void SystemCleanupPresenter::clean() { cleaner()->clean(); }
void SystemCleanupPresenter::freePurgeable() { cleaner()->freePurgeable(); }

// Takes the first item with this id. An unknown id does nothing, so an earlier openFailure text
// also stays as it was.
void SystemCleanupPresenter::revealFiles(const QString& id) {
    for (const SystemCleanupItem& item : cleaner()->items()) {
        if (item.id != id) continue;
        const QStringList paths = systemRevealPaths(item.files);
        // The desktop's own reveal is used unless setFileReveal was called. Only a pointer to the
        // replacement is held, so that object has to outlive its use here.
        opened_.reveal(reveal_ ? *reveal_ : FileReveal::system(), paths);
        return;
    }
}

void SystemCleanupPresenter::openAccessSettings() { openFullDiskAccessSettings(); }

} // namespace tavimo
