#include "data/NightBreaks.h"

#include <QSqlQuery>

namespace kova {

namespace {

// A break with a length, on the reference day before the start, in a window that ends
// after midnight (DEBUT_C always lies on the reference day).
// Two texts: DATEADD(n DAY TO) and TIMESTAMP literals vs DATEADD(DAY, n) and datetime2.
const SqlText Sql{"UPDATE TIMING SET DEBUT_BREAK_TIME_C = DATEADD(1 DAY TO DEBUT_BREAK_TIME_C),"
                  " FIN_BREAK_TIME_C = DATEADD(1 DAY TO FIN_BREAK_TIME_C)"
                  " WHERE FIN_C > TIMESTAMP '1899-12-31 00:00:00'"
                  " AND DEBUT_BREAK_TIME_C >= TIMESTAMP '1899-12-30 00:00:00'"
                  " AND DEBUT_BREAK_TIME_C < DEBUT_C"
                  " AND FIN_BREAK_TIME_C > DEBUT_BREAK_TIME_C",
                  "UPDATE TIMING SET DEBUT_BREAK_TIME_C = DATEADD(DAY, 1, DEBUT_BREAK_TIME_C),"
                  " FIN_BREAK_TIME_C = DATEADD(DAY, 1, FIN_BREAK_TIME_C)"
                  " WHERE FIN_C > CAST('1899-12-31T00:00:00' AS datetime2)"
                  " AND DEBUT_BREAK_TIME_C >= CAST('1899-12-30T00:00:00' AS datetime2)"
                  " AND DEBUT_BREAK_TIME_C < DEBUT_C"
                  " AND FIN_BREAK_TIME_C > DEBUT_BREAK_TIME_C"};

} // namespace

const SqlText& nightBreaksSql()
{
    return Sql;
}

int placeNightBreaks(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, Sql.forDialect(db.dialect), {}, error, "placeNightBreaks"))
        return -1;
    return qMax(0, q.numRowsAffected());
}

} // namespace kova
