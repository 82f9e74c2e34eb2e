#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace tavimo {

// A list of rows for a QML list, each with a stable key, updated in place: a new
// list of rows keeps the rows whose keys stay (signalling only the values that
// changed), moves them where the new order puts them, and inserts or removes the
// others. A sample that changes a rate redraws that text, not the row.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString key;
        QVector<QVariant> values;  // one per role, in the order the roles were named
    };

    // The role names, as the delegates read them.
    explicit KeyedListModel(const QList<QByteArray>& roles, QObject* parent = nullptr);

    void update(std::vector<Row> rows);

    int count() const { return int(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }
    // The value of a role of the row with this key; invalid when there is none.
    Q_INVOKABLE QVariant value(const QString& key, const QString& role) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roleNames_; }

signals:
    void countChanged();

private:
    int indexOf(const QString& key, int from) const;

    QHash<int, QByteArray> roleNames_;
    QHash<QString, int> roleByName_;
    std::vector<Row> rows_;
};

} // namespace tavimo
