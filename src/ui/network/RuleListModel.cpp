/*
 * Feeds a flat Qt list whose row texts are made on request from stored entries. setEntries()
 * compares the new entries with the held ones and either resets the model or signals only the rows
 * that differ; data() then builds the asked row through row(). The "seen … ago" texts depend on
 * now_ as well as on the entry, so a later moment is signalled separately.
 */
#include "RuleListModel.h"

#include "RulesViewText.h"

#include <algorithm>

namespace tavimo {

bool RuleListModel::Entry::showsSameAs(const Entry& other) const {
    // Only what a row shows: the rule's date and resolved addresses are not on it.
    const NetRule& a = rule;
    const NetRule& b = other.rule;
    return a.id == b.id && a.kind == b.kind && a.allow == b.allow && a.enabled == b.enabled &&
           pending == other.pending && selected == other.selected && seenCount == other.seenCount &&
           a.target == b.target && a.note == b.note && a.group == b.group && lastSeen == other.lastSeen;
}

// A valid parent is one of the list's own rows, and those have no children.
int RuleListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

RuleListModel::Row RuleListModel::row(int index) const {
    // The index is not checked here; data() and rows() keep it in range before they call.
    const Entry& e = entries_[std::size_t(index)];
    const NetRule& r = e.rule;
    // The values fill Row by position and several neighbours are all QString, so a field that is
    // added or moved must change place here and in Row together.
    return {r.id.toString(QUuid::WithoutBraces),
            rules_view::ruleLine(r),
            r.note,
            r.enabled,
            rules_view::actionSymbol(r),
            r.enabled ? (r.allow ? QStringLiteral("green") : QStringLiteral("red")) : QStringLiteral("secondary"),
            rules_view::kindSymbol(r),
            r.group,
            rules_view::usageText(e.seenCount, e.lastSeen, now_),
            e.pending,
            e.selected};
}

std::vector<RuleListModel::Row> RuleListModel::rows() const {
    std::vector<Row> all;
    all.reserve(entries_.size());
    for (int i = 0; i < rowCount(); ++i) all.push_back(row(i));
    return all;
}

QVariant RuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row r = row(index.row());
    switch (role) {
    case IdRole: return r.id;
    case LineRole: return r.line;
    case NoteRole: return r.note;
    case EnabledRole: return r.enabled;
    case ActionSymbolRole: return r.actionSymbol;
    case ActionColourRole: return r.actionColour;
    case KindSymbolRole: return r.kindSymbol;
    case GroupRole: return r.group;
    case UsageRole: return r.usage;
    case PendingRole: return r.pending;
    case SelectedRole: return r.selected;
    default: return {};
    }
}

QHash<int, QByteArray> RuleListModel::roleNames() const {
    return {{IdRole, "ruleId"},         {LineRole, "line"},
            {NoteRole, "note"},         {EnabledRole, "enabled"},
            {ActionSymbolRole, "actionSymbol"}, {ActionColourRole, "actionColour"},
            {KindSymbolRole, "kindSymbol"}, {GroupRole, "group"},
            {UsageRole, "usage"},       {PendingRole, "pending"},
            {SelectedRole, "selected"}};
}

void RuleListModel::setEntries(std::vector<Entry> entries, const QDateTime& now) {
    // The sizes are compared first because std::equal reads as many held entries as there are new
    // ones.
    const bool sameRules = entries.size() == entries_.size() &&
                           std::equal(entries.begin(), entries.end(), entries_.begin(),
                                      [](const Entry& a, const Entry& b) { return a.rule.id == b.rule.id; });
    const bool moved = now != now_;
    // Stored before any signal, since a view may ask data() for usage texts while it handles one.
    now_ = now;
    if (!sameRules) {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
        return;
    }
    // A later moment may turn any "… ago" into the next unit: the list asks the shown
    // rows with hits for that one text again, in one signal.
    int firstSeen = -1;
    int lastSeen = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // This reads the entry before the move below may empty it. With hits in rows 2 and 7 only,
        // the closing signal covers rows 2 to 7, including those between them without hits.
        if (moved && entries[i].lastSeen) {
            if (firstSeen < 0) firstSeen = int(i);
            lastSeen = int(i);
        }
        if (entries[i].showsSameAs(entries_[i])) continue;
        entries_[i] = std::move(entries[i]);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at);
    }
    if (firstSeen >= 0) emit dataChanged(index(firstSeen), index(lastSeen), {UsageRole});
}

} // namespace tavimo
