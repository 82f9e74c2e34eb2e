/*
 * Turns a whole new list of rows into the small remove, insert, move and data signals that a Qt
 * view follows. `update` first drops the rows whose keys left, then walks the new list by position
 * and makes each place right in turn. Roles are numbered from Qt::UserRole in the order of their
 * names, and a row's values lie in that same order.
 */
#include "ui/KeyedListModel.h"

#include <QSet>

namespace tavimo {

KeyedListModel::KeyedListModel(const QList<QByteArray>& roles, QObject* parent) : QAbstractListModel(parent) {
    for (int i = 0; i < roles.size(); ++i) {
        roleNames_.insert(Qt::UserRole + i, roles[i]);
        roleByName_.insert(QString::fromUtf8(roles[i]), i);
    }
}

int KeyedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    // Built-in roles such as Qt::DisplayRole lie below Qt::UserRole, so they give a negative
    // column and an invalid value.
    const int column = role - Qt::UserRole;
    const QVector<QVariant>& values = rows_[std::size_t(index.row())].values;
    return column >= 0 && column < values.size() ? values[column] : QVariant();
}

QVariant KeyedListModel::value(const QString& key, const QString& role) const {
    const int row = indexOf(key, 0);
    const auto column = roleByName_.constFind(role);
    if (row < 0 || column == roleByName_.constEnd()) return {};
    return rows_[std::size_t(row)].values.value(*column);
}

int KeyedListModel::indexOf(const QString& key, int from) const {
    for (int i = from; i < count(); ++i)
        if (rows_[std::size_t(i)].key == key) return i;
    return -1;
}

void KeyedListModel::update(std::vector<Row> rows) {
    const int before = count();
    QSet<QString> wanted;
    for (const Row& row : rows) wanted.insert(row.key);
    // Rows whose keys left, from the end so the indices ahead stay right.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(rows_[std::size_t(i)].key)) continue;
        // Neighbours that leave go in one removal: if only A and D stay of A B C D, i = 2 reaches
        // back to first = 1, and rows 1 to 2 go together.
        int first = i;
        while (first > 0 && !wanted.contains(rows_[std::size_t(first - 1)].key)) --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        Row& next = rows[std::size_t(i)];
        // Rows before i are already final, so the search starts at i and a move only goes towards
        // the front, where Qt takes i itself as the destination. From A B C to C A B, C moves from
        // 2 to 0, then A and B are found in place.
        const int at = indexOf(next.key, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, std::move(next));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            Row moved = std::move(rows_[std::size_t(at)]);
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, std::move(moved));
            endMoveRows();
        }
        Row& kept = rows_[std::size_t(i)];
        QList<int> changedRoles;
        for (int r = 0; r < next.values.size(); ++r)
            if (r >= kept.values.size() || kept.values[r] != next.values[r]) changedRoles << Qt::UserRole + r;
        if (changedRoles.isEmpty()) continue;
        kept.values = std::move(next.values);
        emit dataChanged(index(i), index(i), changedRoles);
    }
    // Compares the totals only: one row out and another in gives no signal.
    if (count() != before) emit countChanged();
}

} // namespace tavimo
