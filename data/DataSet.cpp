#include "data/DataSet.h"

#include <QSqlQuery>

namespace kova {

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

bool DataSet::open(const QSqlDatabase& db, const QString& sql, const QVariantList& values, DbError* error)
{
    m_sql = sql;
    m_values = values;
    m_rows.clear();
    m_open = false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execSql(query, sql, values, error, "DataSet::open")) {
        setCurrentRow(-1);
        return false;
    }
    while (query.next())
        m_rows << query.record();
    m_open = true;
    m_current = -2; // force the notification below
    setCurrentRow(m_rows.isEmpty() ? -1 : 0);
    return true;
}

bool DataSet::refresh(const QSqlDatabase& db, DbError* error)
{
    const QSqlRecord before = m_current >= 0 ? m_rows.at(m_current) : QSqlRecord();
    if (!open(db, m_sql, m_values, error))
        return false;
    if (!before.isEmpty() && before.count() > 0)
        locate(before.fieldName(0), before.value(0));
    return true;
}

void DataSet::close()
{
    m_rows.clear();
    m_open = false;
    setCurrentRow(-1);
}

bool DataSet::first()
{
    return setCurrentRow(m_rows.isEmpty() ? -1 : 0) && !m_rows.isEmpty();
}

bool DataSet::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        return false;
    if (row != m_current) {
        m_current = row;
        emit afterScroll();
    }
    return true;
}

bool DataSet::locate(const QString& column, const QVariant& value, Qt::CaseSensitivity cs)
{
    for (int i = 0; i < rowCount(); ++i) {
        const QVariant v = m_rows.at(i).value(column);
        const bool same = cs == Qt::CaseInsensitive
                              ? v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0
                              : v == value || v.toString() == value.toString();
        if (same)
            return setCurrentRow(i);
    }
    return false;
}

QVariant DataSet::value(const QString& column) const
{
    if (m_current < 0)
        return {};
    return m_rows.at(m_current).value(column);
}

} // namespace kova
