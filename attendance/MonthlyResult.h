#pragma once

#include "attendance/ComputeScope.h"
#include "attendance/MonthlyRules.h"

#include <optional>
#include <utility>

namespace kova {

// A monthly row as the grid and the reports read it: joined with the staff member and
// the schedule's weekend days, with the calculated columns.
struct MonthlyResultRow
{
    MonthlyRow result;
    QString nomPrenom;
    QString etablissement;
    QString departement;
    QString bloque; // "ACTIVE" or "BLOQUE"
    QString nPointeus;
    QString weekday1;
    MonthlyDisplay display;
};

// The monthly table RESULT: emptied, rebuilt from the daily view, read for the grid.
// Nothing here opens a transaction.
class MonthlyResult
{
public:
    explicit MonthlyResult(AttendanceDb db) : m_db(std::move(db)) {}

    bool deleteAll(DbError* error); // Del_RESULT
    // Writes each row once, many rows per statement.
    bool write(const QList<MonthlyRow>& rows, DbError* error, const Progress& progress = {});
    // Del_RESULT, then the rows folded from the daily view; returns the rows written, or -1.
    int rebuild(DbError* error, const Progress& progress = {});
    // The rows of the staff members and months that `days` touch (every staff member's for
    // a range without a number), deleted and folded again from the daily view: afterwards
    // they equal rebuild()'s. Returns the rows written, or -1.
    int rebuildScope(const ComputeScope& days, DbError* error, const Progress& progress = {});

    // RESULT_SQL: the rows of staff members, by month, staff number and schedule. A
    // filter on any column of the row (the joined ones included) narrows it.
    std::optional<QList<MonthlyResultRow>> read(DbError* error, const SqlFilter& filter = {}) const;
    // RESULT_SQL narrowed by the filter, for both database kinds, as read() sends it.
    static NamedSql readSql(const SqlFilter& filter);

    static QList<NamedSql> sqlTexts();

private:
    AttendanceDb m_db;
};

} // namespace kova
