#pragma once

#include "ui/list/ListDefinition.h"

#include <QAbstractTableModel>

namespace kova {

// The rows of one list, read whole, shown through the list's columns. Display text
// follows each column's format; EditRole gives the stored value (used for sorting).
class ListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ListModel(const QList<ListColumn>& columns, QObject* parent = nullptr);

    void setRows(const QList<QSqlRecord>& rows);
    const QSqlRecord& record(int row) const { return m_rows.at(row); }
    const ListColumn& column(int column) const { return m_columns.at(column); }
    // First row whose key columns hold `values`, in order; -1 when none.
    int findRow(const QStringList& keys, const QVariantList& values) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ListColumn> m_columns;
    QList<QSqlRecord> m_rows;
};

} // namespace kova
