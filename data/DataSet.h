#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantList>

#include "data/Sql.h"

namespace kova {

// A named query on the shared connection whose rows are read whole and which has a
// current row, for the small shared lists (users, rights, company record, devices).
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(const QString& name, QObject* parent = nullptr);

    bool open(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
              DbError* error = nullptr);
    // Runs the last statement again and keeps the current row on the same key when it can.
    bool refresh(const QSqlDatabase& db, DbError* error = nullptr);
    void close();

    bool isOpen() const { return m_open; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int currentRow() const { return m_current; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Moves the current row; emits afterScroll when it changes.
    bool first();
    bool setCurrentRow(int row);
    // Finds the first row whose column equals the value (texts compared without regard to case when asked).
    bool locate(const QString& column, const QVariant& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    QVariant value(const QString& column) const; // of the current row
    const QSqlRecord& record(int row) const { return m_rows.at(row); }

signals:
    void afterScroll();

private:
    QList<QSqlRecord> m_rows;
    int m_current = -1;
    bool m_open = false;
    QString m_sql;
    QVariantList m_values;
};

} // namespace kova
