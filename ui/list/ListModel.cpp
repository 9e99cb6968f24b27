#include "ui/list/ListModel.h"

namespace kova {

namespace {
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace

ListModel::ListModel(const QList<ListColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns)
{}

void ListModel::setRows(const QList<QSqlRecord>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ListModel::findRow(const QStringList& keys, const QVariantList& values) const
{
    if (keys.isEmpty() || keys.size() != values.size())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        bool same = true;
        for (int k = 0; k < keys.size(); ++k)
            same = same && m_rows.at(row).value(keys.at(k)) == values.at(k);
        if (same)
            return row;
    }
    return -1;
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ListColumn& column = m_columns.at(index.column());
    const QVariant value = m_rows.at(index.row()).value(column.field);
    switch (role) {
    case Qt::DisplayRole:
        return column.format ? column.format(value) : formatListValue(value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(value) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    return {};
}

} // namespace kova
