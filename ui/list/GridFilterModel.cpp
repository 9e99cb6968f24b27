#include "ui/list/GridFilterModel.h"

#include <QCollator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

GridFilterModel::GridFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
}

QString GridFilterModel::emptyValueText()
{
    return u"(vide)"_s;
}

void GridFilterModel::setColumnFilter(int column, const QStringList& values)
{
    if (values.isEmpty()) {
        if (!m_values.contains(column))
            return;
        m_order.removeOne(column);
        m_values.remove(column);
        m_sets.remove(column);
    } else {
        if (m_values.value(column) == values)
            return;
        if (!m_order.contains(column))
            m_order.append(column);
        m_values.insert(column, values);
        m_sets.insert(column, QSet<QString>(values.cbegin(), values.cend()));
    }
    invalidateRowsFilter();
    emit columnFilterChanged();
}

void GridFilterModel::clearColumnFilters()
{
    if (m_order.isEmpty())
        return;
    m_order.clear();
    m_values.clear();
    m_sets.clear();
    invalidateRowsFilter();
    emit columnFilterChanged();
}

QStringList GridFilterModel::valuesOf(int column) const
{
    QSet<QString> seen;
    QStringList values;
    const QAbstractItemModel* source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QString value = cellText(row, column);
        if (!seen.contains(value)) {
            seen.insert(value);
            values.append(value);
        }
    }
    // The values already picked stay offered, even when no row shows them any more.
    for (const QString& value : m_values.value(column))
        if (!seen.contains(value)) {
            seen.insert(value);
            values.append(value);
        }
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(values.begin(), values.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return values;
}

QString GridFilterModel::text() const
{
    if (m_order.isEmpty())
        return {};
    if (m_format)
        return m_format();
    auto shown = [](const QString& value) { return value.isEmpty() ? emptyValueText() : value; };
    QStringList parts;
    for (int column : m_order) {
        const QString caption =
            sourceModel() ? sourceModel()->headerData(column, Qt::Horizontal).toString() : QString();
        const QStringList& values = m_values[column];
        if (values.size() == 1) {
            parts << u"%1 = %2"_s.arg(caption, shown(values.first()));
            continue;
        }
        QStringList texts;
        for (const QString& value : values)
            texts << shown(value);
        parts << u"%1 dans (%2)"_s.arg(caption, texts.join(u", "_s));
    }
    return parts.join(u" et "_s);
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    return keptByColumns(sourceRow) && QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

QString GridFilterModel::cellText(int row, int column) const
{
    return sourceModel()->index(row, column).data(Qt::DisplayRole).toString();
}

bool GridFilterModel::keptByColumns(int row) const
{
    for (auto it = m_sets.cbegin(); it != m_sets.cend(); ++it)
        if (!it.value().contains(cellText(row, it.key())))
            return false;
    return true;
}

} // namespace kova
