#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/DailyView.h"
#include "attendance/MonthlyResult.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace kova {
class DataSet;
}

namespace kova::reports {

// What the reports print of the company record (B_IDENTITE): its name and its logo.
struct ReportIdentity
{
    QString entreprise;
    QByteArray logo; // encoded picture, empty without logo
};

// The current row of the data module's company record.
ReportIdentity identityOf(const DataSet& IDENTITE);

// The monthly grid's filter: for each named column, the values a row may hold (one of
// them). It reads as the grid shows it and becomes a filter on the columns of
// RESULT_SQL; the column names come from a fixed list, never from the user's text.
class ResultFilter
{
public:
    // The columns of the monthly row a filter may name.
    static const QStringList& columns();

    // False (with the reason) for a column outside the list or an empty value list.
    bool add(const QString& column, const QStringList& values, QString* error = nullptr);
    bool isEmpty() const { return m_conditions.isEmpty(); }

    // "MOIS = 2025-06 et ETABLISSEMENT = Siège"; empty without a condition.
    QString text() const;
    // The same conditions for the query, a null column reading as empty.
    SqlFilter sqlFilter() const;
    // The same test on a row already read.
    bool accepts(const MonthlyResultRow& row) const;

private:
    struct Condition
    {
        QString column;
        QStringList values;
    };
    QList<Condition> m_conditions;
};

// The value of a filter column in a monthly row.
QString resultColumnValue(const MonthlyResultRow& row, const QString& column);

// RESULT_SQL narrowed by the filter (unchanged without one): the rows of the presence
// and pay reports.
std::optional<QList<MonthlyResultRow>> readResultRows(const DbRef& db, const ResultFilter& filter,
                                                      DbError* error);

// ETAT_POINTAGE: the daily rows of one staff member and month, every schedule, as the
// daily view keeps them, ordered by staff number, date of start and schedule.
std::optional<QList<DailyRow>> readPunchStatus(const DbRef& db, const QString& matricule, const QString& mois,
                                               DbError* error);

// The statements the reports send, once per database kind, for the checks of both kinds.
QList<NamedSql> reportSqlTexts();

} // namespace kova::reports
