#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace tavimo {

// The rows of the rules window's list. A refresh that keeps the same rules in the same
// order only updates the rows that changed, so the list keeps its scroll position
// through the redraws every network sample brings.
class RuleListModel : public QAbstractListModel {
    Q_OBJECT
public:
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

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

} // namespace tavimo
