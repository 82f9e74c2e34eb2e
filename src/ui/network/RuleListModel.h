#pragma once

#include "network/NetRule.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavimo {

// The rows of the rules window's list. The model keeps what each row is made from and
// makes a row's texts only when the list asks for that row, so a redraw of thousands of
// rules builds only the few rows on screen. A refresh that keeps the same rules in the
// same order only signals the rows that changed, so the list keeps its scroll position
// through the redraws every network sample brings.
class RuleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // One row as the list shows it.
    struct Row {
        QString id;
        QString line;  // "deny domain example.com"
        QString note;
        bool enabled = false;
        QString actionSymbol;
        QString actionColour;  // "green", "red" or "secondary"
        QString kindSymbol;
        QString group;
        QString usage;
        bool pending = false;
        bool selected = false;
        bool operator==(const Row&) const = default;
    };
    // What one row is made from: the rule (its texts share the book's), its hits and
    // the row's two states.
    struct Entry {
        NetRule rule;
        std::int64_t seenCount = 0;
        std::optional<QDateTime> lastSeen;
        bool pending = false;
        bool selected = false;
        // Equal when the row would show the same, at the same moment.
        bool showsSameAs(const Entry& other) const;
    };
    enum Role {
        IdRole = Qt::UserRole + 1,
        LineRole,
        NoteRole,
        EnabledRole,
        ActionSymbolRole,
        ActionColourRole,
        KindSymbolRole,
        GroupRole,
        UsageRole,
        PendingRole,
        SelectedRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows in list order; `now` is the moment their "seen … ago" texts speak of.
    void setEntries(std::vector<Entry> entries, const QDateTime& now);
    // The row at `index` (below rowCount()), made now.
    Row row(int index) const;
    // Every row, made now.
    std::vector<Row> rows() const;

private:
    std::vector<Entry> entries_;
    QDateTime now_;
};

} // namespace tavimo
