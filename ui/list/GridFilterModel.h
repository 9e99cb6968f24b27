#pragma once

#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>

namespace kova {

// What narrows the rows of a grid: the column filter (for some columns, the values a
// row may show, one of them) and the search text, looked for in every column. Columns
// are the source model's; values are the texts the cells show.
class GridFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridFilterModel(QObject* parent = nullptr);

    // The values a row may show in `column`; an empty list lifts the column's condition.
    void setColumnFilter(int column, const QStringList& values);
    void clearColumnFilters();
    QStringList columnFilter(int column) const { return m_values.value(column); }
    // The filtered columns, in the order their conditions were set.
    QList<int> filteredColumns() const { return m_order; }
    bool hasColumnFilter() const { return !m_order.isEmpty(); }

    // The values `column` shows, each once, in order: what may be picked for it.
    QStringList valuesOf(int column) const;

    // The filter as the grid shows it: "MOIS = 2025-06 et ETABLISSEMENT dans (A, B)",
    // with each column's caption; empty without a condition.
    QString text() const;
    // Words the text differently (the reports print the grid's filter with their names).
    void setTextFormat(std::function<QString()> format) { m_format = std::move(format); }

    // How an empty value reads in the filter's text and in the value list.
    static QString emptyValueText();

signals:
    void columnFilterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString cellText(int row, int column) const;
    bool keptByColumns(int row) const;

    QList<int> m_order;
    QHash<int, QStringList> m_values;
    QHash<int, QSet<QString>> m_sets;
    std::function<QString()> m_format;
};

} // namespace kova
