/*
 * Holds the state of the rules window and turns the rule book, the network monitor and the clock
 * into the rows and texts shown. An action changes the state kept here and calls refresh() at
 * once, changes the book and leaves the redraw to its changed() signal, or does both; typed fields
 * only emit changed(). refresh() rebuilds the sidebar, the narrowed rule list, the apply bar, the
 * detail pane and the catalog in one pass. The rule rows go to a RuleListModel, which signals its
 * own changes.
 */
#include "RulesViewPresenter.h"

#include "RuleListModel.h"
#include "RulesViewText.h"
#include "network/Blocklist.h"
#include "network/NetRule.h"
#include "network/NetworkMonitor.h"
#include "network/RuleBook.h"
#include "platform/Clock.h"

#include <QMetaObject>
#include <algorithm>

namespace tavimo {

namespace {

const QString kAddError = QStringLiteral("That's not a domain or an address.");

} // namespace

// The model is a child of this object, which deletes it. Nothing is read or connected yet; that
// waits for the first refresh().
RulesViewPresenter::RulesViewPresenter(QObject* parent) : QObject(parent), rules_(new RuleListModel(this)) {}

RulesViewPresenter::~RulesViewPresenter() = default;

// These three getters fall back to the shared or system object while none is set, so the rest of
// the code needs no null checks.
RuleBook& RulesViewPresenter::book() const { return book_ ? *book_ : RuleBook::shared(); }
NetworkMonitor& RulesViewPresenter::net() const { return net_ ? *net_ : NetworkMonitor::shared(); }
const Clock& RulesViewPresenter::clock() const { return clock_ ? *clock_ : Clock::system(); }

QString RulesViewPresenter::blockingNote() const { return rules_view::blockingNote(net().packetFilterName()); }

QObject* RulesViewPresenter::bookObject() const { return book_.data(); }
QObject* RulesViewPresenter::netObject() const { return net_.data(); }
QObject* RulesViewPresenter::rulesModel() const { return rules_; }

void RulesViewPresenter::setBook(QObject* book) {
    if (book == book_.data()) return;
    // Null, or an object of another type, leaves book_ null, which brings the shared book into
    // use.
    book_ = qobject_cast<RuleBook*>(book);
    // Disconnecting makes the connection test false, which is how follow() knows to connect the
    // new book at the coming refresh.
    QObject::disconnect(bookConnection_);
    scheduleRefresh();
}

void RulesViewPresenter::setNet(QObject* net) {
    if (net == net_.data()) return;
    net_ = qobject_cast<NetworkMonitor*>(net);
    QObject::disconnect(netConnection_);
    scheduleRefresh();
}

void RulesViewPresenter::setClock(const Clock* clock) {
    // Only the pointer is kept, so the clock must live as long as it is in use. No signal of it is
    // followed: the passing of time alone brings no refresh.
    clock_ = clock;
    refresh();
}

// Runs at each refresh and leaves a live connection alone, so one change does not call the slot
// twice.
void RulesViewPresenter::follow() {
    // The shared objects are reached only here, once the view is complete, so a view
    // given its own never creates them.
    if (!bookConnection_)
        bookConnection_ = connect(&book(), &RuleBook::changed, this, &RulesViewPresenter::scheduleRefresh);
    if (!netConnection_)
        netConnection_ = connect(&net(), &NetworkMonitor::changed, this, &RulesViewPresenter::scheduleRefresh);
}

void RulesViewPresenter::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        // A direct refresh() in the meantime has cleared the flag, and the queued call then does
        // nothing. With this object as context, the call is dropped if the presenter is destroyed
        // first.
        if (refreshQueued_) refresh();
    }, Qt::QueuedConnection);
}

void RulesViewPresenter::stateChanged() { refresh(); }

// --- view state ---

QString RulesViewPresenter::selectedText() const {
    return selected_ ? selected_->toString(QUuid::WithoutBraces) : QString();
}

void RulesViewPresenter::setSearch(const QString& text) {
    if (text == search_) return;
    search_ = text;
    stateChanged();
}

// A sheet field or the group draft: typing changes nothing else.
template <typename T>
void RulesViewPresenter::setField(T& field, const T& value) {
    // Setting the same value stays silent, which ends the round trip of a two-way binding.
    if (field == value) return;
    field = value;
    emit changed();
}

void RulesViewPresenter::setNewTarget(const QString& text) { setField(newTarget_, text); }
void RulesViewPresenter::setNewNote(const QString& text) { setField(newNote_, text); }
void RulesViewPresenter::setNewAllow(bool allow) { setField(newAllow_, allow); }
void RulesViewPresenter::setCustomURL(const QString& text) { setField(customURL_, text); }
void RulesViewPresenter::setCustomName(const QString& text) { setField(customName_, text); }
void RulesViewPresenter::setGroupDraft(const QString& text) { setField(groupDraft_, text); }

QString RulesViewPresenter::headerSymbol() const { return ruleFilterSymbol(filter_); }
QString RulesViewPresenter::headerColour() const { return ruleFilterColour(filter_); }

// --- sidebar ---

void RulesViewPresenter::chooseFilter(int index) {
    // The index counts in kRuleFilters, the order in which refresh() builds the filter rows; one
    // outside it changes nothing.
    if (index < 0 || index >= int(kRuleFilters.size())) return;
    filter_ = kRuleFilters[std::size_t(index)];
    selectedGroup_.reset();
    stateChanged();
}

void RulesViewPresenter::chooseGroup(const QString& name) {
    selectedGroup_ = name;
    // Filter and group are handed to visibleRules() together, so choosing one puts the other back
    // to its neutral value.
    filter_ = RuleFilter::all;
    selectedList_.reset();
    stateChanged();
}

void RulesViewPresenter::chooseList(const QString& id) {
    selectedList_ = id;
    // A rule and a list are not selected together: chooseRule() clears the list in the same way,
    // which leaves the detail pane one thing to show.
    selected_.reset();
    stateChanged();
}

// Only the book is told here; the rows follow through its changed() signal and the queued refresh.
void RulesViewPresenter::switchGroup(const QString& name, bool on) { book().setGroupEnabled(name, on); }

void RulesViewPresenter::switchList(const QString& id, bool on) { book().setListEnabled(id, on); }

void RulesViewPresenter::openAddLists() {
    customURL_.clear();
    customName_.clear();
    addingLists_ = true;
    stateChanged();
}

// --- rule column ---

void RulesViewPresenter::openAddRule() {
    newTarget_.clear();
    newNote_.clear();
    // An error from an earlier try is dropped on opening, because cancelAddRule() closes the sheet
    // without touching it.
    addError_.reset();
    newAllow_ = false;
    adding_ = true;
    stateChanged();
}

void RulesViewPresenter::chooseRule(const QString& id) {
    selected_ = QUuid::fromString(id);
    selectedList_.reset();
    stateChanged();
}

void RulesViewPresenter::switchRule(const QString& id, bool on) { book().setEnabled(QUuid::fromString(id), on); }

void RulesViewPresenter::deleteRule(const QString& id) {
    const QUuid ruleID = QUuid::fromString(id);
    book().deleteRule(ruleID);
    // The selection of another rule is kept. Without this reset, selected_ would go on naming the
    // deleted rule.
    if (selected_ == ruleID) selected_.reset();
    stateChanged();
}

// --- apply bar ---

void RulesViewPresenter::turnOn() {
    RuleBook& b = book();
    b.apply(rules_view::turnOnMessage(b.rules(), !b.wantedListIDs().empty()));
}
void RulesViewPresenter::turnOnAgain() { book().apply(QStringLiteral("Blocks are on again.")); }
void RulesViewPresenter::undoChanges() { book().discardChanges(); }
void RulesViewPresenter::dismissMessage() { book().clearMessage(); }

// --- detail pane ---

void RulesViewPresenter::updateList(const QString& id) { book().downloadList(id); }

void RulesViewPresenter::removeList(const QString& id) {
    book().removeList(id);
    selectedList_.reset();
    stateChanged();
}

void RulesViewPresenter::submitGroup() {
    // Writes to the rule the draft was loaded for, not to the selection. While no rule is in view
    // there is no such rule, and nothing happens.
    if (draftRule_) book().setGroup(*draftRule_, groupDraft_);
}

void RulesViewPresenter::pickGroup(const QString& name) {
    // The draft is set first because submitGroup() reads it.
    setGroupDraft(name);
    submitGroup();
}

// --- sheets ---

void RulesViewPresenter::addRule() {
    // A refused rule leaves the sheet open with its texts, so they can be corrected; adding_ is
    // cleared only on success.
    if (book().addRule(newTarget_, rules_view::preparedNote(newNote_), newAllow_)) adding_ = false;
    else addError_ = kAddError;
    stateChanged();
}

void RulesViewPresenter::cancelAddRule() {
    adding_ = false;
    stateChanged();
}

void RulesViewPresenter::switchCatalogList(const QString& id, bool on) { book().setListEnabled(id, on); }

void RulesViewPresenter::addList() {
    if (customURL_.isEmpty()) return;  // the button is off then
    // A refused list keeps both fields as typed. After a success the sheet stays open with empty
    // fields, since doneAddingLists() is what closes it.
    if (!book().addCustomList(customURL_, customName_)) return;
    customURL_.clear();
    customName_.clear();
    stateChanged();
}

void RulesViewPresenter::doneAddingLists() {
    addingLists_ = false;
    stateChanged();
}

// --- what is shown ---

void RulesViewPresenter::refresh() {
    // Cleared first, so a change signalled during the rebuild queues another refresh, while a call
    // that was already waiting does nothing.
    refreshQueued_ = false;
    follow();
    const RuleBook& b = book();
    const NetworkMonitor& n = net();
    const Clock& c = clock();
    // One moment serves the counts, the filters and the "ago" texts, so they agree within a
    // refresh.
    const QDateTime now = c.now();
    const QLocale locale = c.locale();
    const std::vector<NetRule>& rules = b.rules();
    const RuleBook::Usage& usage = b.usage();

    // Counted over all rules, so neither the search nor the chosen group alters the sidebar's
    // numbers.
    const std::array<int, 9> counts = ruleFilterCounts(rules, usage, now);
    filterRows_.clear();
    for (std::size_t i = 0; i < kRuleFilters.size(); ++i) {
        const RuleFilter f = kRuleFilters[i];
        filterRows_.push_back(QVariantMap{{QStringLiteral("title"), ruleFilterTitle(f)},
                                          {QStringLiteral("symbol"), ruleFilterSymbol(f)},
                                          {QStringLiteral("colour"), ruleFilterColour(f)},
                                          {QStringLiteral("count"), QString::number(counts[i])},
                                          {QStringLiteral("selected"), f == filter_}});
    }

    groups_ = b.groups();
    groupRows_.clear();
    for (const QString& name : groups_)
        groupRows_.push_back(QVariantMap{{QStringLiteral("name"), name},
                                         {QStringLiteral("on"), b.isGroupOn(name)},
                                         {QStringLiteral("count"), QString::number(rules_view::groupRuleCount(rules, name))},
                                         {QStringLiteral("selected"), selectedGroup_ == name}});

    listRows_.clear();
    for (const Blocklist& list : b.blocklists())
        listRows_.push_back(QVariantMap{{QStringLiteral("id"), list.id},
                                        {QStringLiteral("name"), list.name},
                                        {QStringLiteral("enabled"), list.enabled},
                                        {QStringLiteral("downloading"), b.downloading().count(list.id) > 0},
                                        {QStringLiteral("countText"), rules_view::listCountText(list.count, locale)},
                                        {QStringLiteral("selected"), selectedList_ == list.id}});

    const rules_view::Narrowing narrowing{filter_, selectedGroup_, rules_view::preparedQuery(search_)};
    const std::vector<const NetRule*> shown = rules_view::visibleRules(rules, narrowing, usage, now);
    headerTitle_ = selectedGroup_ ? *selectedGroup_ : ruleFilterTitle(filter_);
    headerCount_ = rules_view::ruleCountText(qsizetype(shown.size()));
    // The argument tells an empty book apart from a search, filter or group that lets nothing
    // through.
    emptyText_ = shown.empty() ? rules_view::emptyListText(rules.empty()) : QString();
    const rules_view::AppliedStates inForce = rules_view::appliedStates(b.applied());
    // The rows' texts are made by the model for the rows the list shows.
    std::vector<RuleListModel::Entry> entries;
    entries.reserve(shown.size());
    // Its pointers lead into usage, so the book's usage must not change before the loop below
    // ends.
    const RuleFilterContext hits(usage, now);
    for (const NetRule* r : shown) {
        const RuleBook::RuleUse* use = hits.use(r->id);
        entries.push_back({*r, use ? use->count : 0, use ? use->last : std::nullopt,
                           rules_view::isPending(*r, inForce), selected_ == r->id});
    }
    // The list's own signals go out here, before the apply bar and detail fields below are set, so
    // a slot on them would still read the old ones.
    rules_->setEntries(std::move(entries), now);

    const bool reapply = rules_view::needsReapply(n.blocksLoaded(), b.applied());
    const rules_view::ApplyBar bar =
        rules_view::applyBar(b.applying(), b.hasPendingChanges(), reapply, b.message(), b.messageFailed());
    switch (bar.shown) {
    case rules_view::ApplyBarCase::applying: applyCase_ = QStringLiteral("applying"); break;
    case rules_view::ApplyBarCase::pending: applyCase_ = QStringLiteral("pending"); break;
    case rules_view::ApplyBarCase::reapply: applyCase_ = QStringLiteral("reapply"); break;
    case rules_view::ApplyBarCase::message: applyCase_ = QStringLiteral("message"); break;
    case rules_view::ApplyBarCase::none: applyCase_ = QStringLiteral("none"); break;
    }
    applyText_ = bar.text;
    applySymbol_ = bar.symbol;
    applyColour_ = bar.colour;

    // Both are emptied first, so only the pane chosen below has details.
    ruleDetail_.clear();
    listDetail_.clear();
    switch (rules_view::detailPane(selectedList_, selected_, b.blocklists(), rules)) {
    case rules_view::DetailPane::list: {
        pane_ = QStringLiteral("list");
        // Forgetting the rule makes a later return to it load its group into the field afresh.
        draftRule_.reset();
        // The search result is used unchecked: detailPane() must answer list only when
        // selectedList_ is set and in the book. The rule case relies on the same for selected_.
        const Blocklist& list =
            *std::find_if(b.blocklists().begin(), b.blocklists().end(), [&](const Blocklist& l) { return l.id == *selectedList_; });
        listDetail_ = {{QStringLiteral("id"), list.id},
                       {QStringLiteral("name"), list.name},
                       {QStringLiteral("detail"), list.detail},
                       {QStringLiteral("status"), rules_view::listStatusText(list, b.appliedLists())},
                       {QStringLiteral("domains"), rules_view::listDomainsText(list.count, locale)},
                       {QStringLiteral("updated"),
                        list.updated ? rules_view::dateTimeText(*list.updated, locale, c.timeZone()) : QString()},
                       {QStringLiteral("from"), list.url},
                       {QStringLiteral("downloading"), b.downloading().count(list.id) > 0}};
        break;
    }
    case rules_view::DetailPane::rule: {
        pane_ = QStringLiteral("rule");
        const NetRule& rule = *std::find_if(rules.begin(), rules.end(), [&](const NetRule& r) { return r.id == *selected_; });
        // A rule coming into view brings its group into the field; typing without
        // Return is dropped then.
        if (draftRule_ != rule.id) {
            // Reached only when the rule differs from the draft's, so refreshes while it stays in
            // view leave half-typed text alone.
            draftRule_ = rule.id;
            groupDraft_ = rule.group;
        }
        ruleDetail_ = {{QStringLiteral("target"), rule.target},
                       {QStringLiteral("kindSymbol"), rules_view::kindSymbol(rule)},
                       {QStringLiteral("explanation"), rules_view::ruleExplanation(rule)},
                       {QStringLiteral("status"), rules_view::ruleStatusText(rule, rules_view::isPending(rule, inForce))},
                       {QStringLiteral("added"), rules_view::dateTimeText(rule.created, locale, c.timeZone())},
                       {QStringLiteral("why"), rule.note},
                       {QStringLiteral("seen"), rules_view::usageText(rule, usage, now)},
                       {QStringLiteral("addresses"), rules_view::shownAddresses(rule)},
                       {QStringLiteral("apps"), rules_view::connectedApps(rule, n)}};
        break;
    }
    case rules_view::DetailPane::information:
        pane_ = QStringLiteral("information");
        draftRule_.reset();
        break;
    }

    catalogRows_.clear();
    for (const Blocklist& entry : Blocklist::catalog()) {
        const auto held = std::find_if(b.blocklists().begin(), b.blocklists().end(),
                                       [&](const Blocklist& l) { return l.id == entry.id; });
        // A catalog list that the book does not hold shows as off; held is dereferenced only after
        // the end test.
        catalogRows_.push_back(QVariantMap{{QStringLiteral("id"), entry.id},
                                           {QStringLiteral("name"), entry.name},
                                           {QStringLiteral("detail"), entry.detail},
                                           {QStringLiteral("on"), held != b.blocklists().end() && held->enabled}});
    }
    emit changed();
}

} // namespace tavimo
