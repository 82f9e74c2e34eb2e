#include "RuleListModel.h"

#include <algorithm>

namespace tavimo {

int RuleListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant RuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size())) return {};
    const Row& r = rows_[std::size_t(index.row())];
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

void RuleListModel::setRows(std::vector<Row> rows) {
    const bool sameRules = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(),
                                      [](const Row& a, const Row& b) { return a.id == b.id; });
    if (!sameRules) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at);
    }
}

} // namespace tavimo
