/*
 * Connects the disk map's lists in QML to the scanner. Getters read the scanner's present state on
 * each call, put it through the list rules and pack the rows into maps whose keys are the names
 * the views read. Nodes go out wrapped and come back as variants to the action methods, which
 * unwrap them and pass the request on. Suggestions travel by id text instead and are looked up
 * again when a button is pressed.
 */
#include "ui/disk/DiskMapListsPresenter.h"

#include "disk/DiskMapScanner.h"
#include "disk/StorageSlice.h"
#include "platform/ByteCountFormatter.h"
#include "platform/FileReveal.h"
#include "ui/disk/DiskMapLists.h"
#include "ui/disk/MapNodeRef.h"

namespace tavimo {

DiskMapListsPresenter::DiskMapListsPresenter(QObject* parent) : QObject(parent) {}

QObject* DiskMapListsPresenter::scannerObject() const { return scanner(); }

void DiskMapListsPresenter::setScanner(QObject* scanner) {
    if (scanner_.set(scanner)) emit changed();
}

DiskMapScanner* DiskMapListsPresenter::scanner() const { return scanner_.get(); }

void DiskMapListsPresenter::setGeek(bool geek) {
    // An unchanged value emits nothing, so bindings are not evaluated again for no reason. A real
    // change must emit, because showGrowth and showKinds depend on this flag.
    if (geek == geek_) return;
    geek_ = geek;
    emit changed();
}

namespace {

// An empty variant stands for no slot, which keeps it apart from slot 0; ChartKit reads it back
// the same way.
QVariant slotVariant(std::optional<int> slot) { return slot ? QVariant(*slot) : QVariant(); }

// The result points into the scanner's own list, so use it before anything can change that list.
// Null means the id is no longer there.
const DiskAdvisor::Suggestion* findSuggestion(const DiskMapScanner& s, const QString& id) {
    for (const DiskAdvisor::Suggestion& sug : s.suggestions())
        if (sug.id.toString() == id) return &sug;
    return nullptr;
}

} // namespace

QVariantList DiskMapListsPresenter::folderRows() const {
    const DiskMapScanner& s = *scanner();
    QVariantList list;
    // The qualified name reaches the free function that this member hides. The temporary set and
    // the lambda last until the call returns, which is enough because the rows keep neither.
    // Without a current folder the list is empty.
    const auto rows = tavimo::folderRows(s.current().get(), collectedSet(s.collected()),
                                         [&s](const QString& path) { return s.canRemove(path); });
    for (const FolderRow& r : rows)
        list << QVariantMap{{QStringLiteral("node"), MapNodeRef::wrap(r.node)},
                            {QStringLiteral("slot"), slotVariant(r.slot)},
                            {QStringLiteral("covered"), r.covered},
                            {QStringLiteral("icon"), r.icon},
                            {QStringLiteral("name"), r.node->name},
                            {QStringLiteral("nameEnabled"), r.nameEnabled},
                            {QStringLiteral("nameTip"), r.nameTip},
                            {QStringLiteral("sizeText"), r.sizeText},
                            {QStringLiteral("hasButtons"), r.hasButtons},
                            {QStringLiteral("toggleSymbol"), r.toggleSymbol},
                            {QStringLiteral("toggleTip"), r.toggleTip},
                            {QStringLiteral("toggleEnabled"), r.toggleEnabled}};
    return list;
}

QVariantList DiskMapListsPresenter::collectorRows() const {
    QVariantList list;
    for (const MapNode::Ptr& n : scanner()->collected())
        list << QVariantMap{{QStringLiteral("node"), MapNodeRef::wrap(n)},
                            {QStringLiteral("name"), n->name},
                            {QStringLiteral("sizeText"), byteCountText(n->size)}};
    return list;
}

// Count and size are taken from the same list, so the two halves of the text agree. An entry's
// size is counted as it stands, without looking for entries nested in one another.
QString DiskMapListsPresenter::collectorSummary() const {
    const auto& c = scanner()->collected();
    return tavimo::collectorSummary(c.size(), collectedBytes(c));
}

QString DiskMapListsPresenter::moveTitle() const { return collectorMoveTitle(collectedBytes(scanner()->collected())); }

bool DiskMapListsPresenter::thinking() const { return scanner()->isThinking(); }
bool DiskMapListsPresenter::showSuggestions() const { return !scanner()->suggestions().isEmpty(); }

QVariantList DiskMapListsPresenter::suggestionRows() const {
    const DiskMapScanner& s = *scanner();
    // Built once and shared by all rows, since the collector does not change while they are made.
    const CollectedSet set = collectedSet(s.collected());
    QVariantList list;
    for (const DiskAdvisor::Suggestion& sug : s.suggestions()) {
        // The one result sets the flag, the symbol and the tip, so a row cannot show a tick with
        // the text for adding.
        const bool collected = isSuggestionCollected(sug.nodes, set);
        list << QVariantMap{{QStringLiteral("id"), sug.id.toString()},
                            {QStringLiteral("icon"), sug.icon},
                            {QStringLiteral("title"), sug.title},
                            {QStringLiteral("detail"), sug.detail},
                            {QStringLiteral("sizeText"), byteCountText(sug.bytes)},
                            {QStringLiteral("hasReveal"), sug.reveal.has_value()},
                            {QStringLiteral("hasNodes"), !sug.nodes.isEmpty()},
                            {QStringLiteral("collected"), collected},
                            {QStringLiteral("toggleSymbol"), suggestionToggleSymbol(collected)},
                            {QStringLiteral("toggleTip"), suggestionToggleTip(collected)}};
    }
    return list;
}

// Needs both the flag and at least one entry, so the section does not appear with an empty list.
bool DiskMapListsPresenter::showGrowth() const { return geek_ && !scanner()->growth().isEmpty(); }
QString DiskMapListsPresenter::growthTitle() const { return tavimo::growthTitle(scanner()->growthSince()); }

QVariantList DiskMapListsPresenter::growthRows() const {
    QVariantList list;
    for (const DiskAdvisor::Growth& g : scanner()->growth())
        list << QVariantMap{{QStringLiteral("id"), g.id.toString()},
                            {QStringLiteral("name"), g.name},
                            {QStringLiteral("path"), g.path},
                            {QStringLiteral("deltaText"), growthDeltaText(g.delta)}};
    return list;
}

bool DiskMapListsPresenter::showKinds() const { return geek_ && !scanner()->kindTotals().isEmpty(); }

QVariantList DiskMapListsPresenter::kindSlices() const {
    const auto& totals = scanner()->kindTotals();
    // Worked out once over all kinds, before the loop, so that every slice's percentage is taken
    // of the same sum.
    const std::int64_t denominator = kindsDenominator(totals);
    QVariantList list;
    for (const KindTotal& k : totals) list << QVariant::fromValue(kindSlice(k, denominator));
    return list;
}

// The same base as the percentages in kindSlices, so bar widths computed from it match the texts.
// It is at least 1, which barLayout needs in order to lay out slices instead of its fallback.
qint64 DiskMapListsPresenter::kindsTotal() const { return kindsDenominator(scanner()->kindTotals()); }

void DiskMapListsPresenter::quickLook(const QVariant& node) {
    // A variant that holds no node unwraps to null and the request is dropped, as in the other
    // node actions below.
    if (const MapNode::Ptr n = MapNodeRef::unwrap(node)) scanner()->quickLook(n, opened_.previewing());
}

void DiskMapListsPresenter::reveal(const QVariant& node) {
    const MapNode::Ptr n = MapNodeRef::unwrap(node);
    // A node without a url has no place on disk to show, so nothing happens.
    if (!n || !n->url) return;
    // `reveal_`, when set, takes the place of the system's file reveal; revealSuggestion makes the
    // same choice.
    opened_.reveal(reveal_ ? *reveal_ : FileReveal::system(), {*n->url});
}

void DiskMapListsPresenter::toggleCollect(const QVariant& node) {
    const MapNode::Ptr n = MapNodeRef::unwrap(node);
    if (!n) return;
    DiskMapScanner& s = *scanner();
    // Coverage is worked out at the moment of the press, not taken from the drawn row, unlike
    // toggleSuggestion, which is told what the row showed.
    if (isCovered(*n, collectedSet(s.collected())))
        s.setCollected(withoutEntry(s.collected(), n.get()));
    else
        s.collect(n);
}

// Does no coverage test: a node that is not an entry itself leaves the remaining entries as they
// were.
void DiskMapListsPresenter::takeOut(const QVariant& node) {
    if (const MapNode::Ptr n = MapNodeRef::unwrap(node)) scanner()->setCollected(withoutEntry(scanner()->collected(), n.get()));
}

void DiskMapListsPresenter::clearCollector() { scanner()->setCollected({}); }

void DiskMapListsPresenter::trashCollected() { scanner()->trashCollected(); }

// `wasCollected` is the state the row was drawn with, so the press does what its symbol promised
// even if the collector has changed since. An id that is no longer listed is ignored.
void DiskMapListsPresenter::toggleSuggestion(const QString& id, bool wasCollected) {
    DiskMapScanner& s = *scanner();
    if (const DiskAdvisor::Suggestion* sug = findSuggestion(s, id)) {
        // A copy: collecting publishes changes while the nodes are walked.
        const QList<MapNode::Ptr> nodes = sug->nodes;
        tavimo::toggleSuggestion(s, nodes, wasCollected);
    }
}

void DiskMapListsPresenter::revealSuggestion(const QString& id) {
    const DiskAdvisor::Suggestion* sug = findSuggestion(*scanner(), id);
    // Both tests are needed: the suggestion may be gone by now, and one that is still listed may
    // have nothing to reveal.
    if (sug && sug->reveal) opened_.reveal(reveal_ ? *reveal_ : FileReveal::system(), {*sug->reveal});
}

} // namespace tavimo
