#include "data/NightBreaks.h"

#include <QSqlQuery>

namespace kova {

namespace {

// A break with a length, on the reference day before the start, in a window that ends
// after midnight (DEBUT_C always lies on the reference day).
// Two texts: DATEADD(n DAY TO) and TIMESTAMP literals vs DATEADD(DAY, n) and datetime2.
#define KOVA_FB_MISPLACED                                                                                    \
    " WHERE FIN_C > TIMESTAMP '1899-12-31 00:00:00'"                                                         \
    " AND DEBUT_BREAK_TIME_C >= TIMESTAMP '1899-12-30 00:00:00'"                                             \
    " AND DEBUT_BREAK_TIME_C < DEBUT_C"                                                                      \
    " AND FIN_BREAK_TIME_C > DEBUT_BREAK_TIME_C"
#define KOVA_MSSQL_MISPLACED                                                                                 \
    " WHERE FIN_C > CAST('1899-12-31T00:00:00' AS datetime2)"                                                \
    " AND DEBUT_BREAK_TIME_C >= CAST('1899-12-30T00:00:00' AS datetime2)"                                    \
    " AND DEBUT_BREAK_TIME_C < DEBUT_C"                                                                      \
    " AND FIN_BREAK_TIME_C > DEBUT_BREAK_TIME_C"

const SqlText Sql{"UPDATE TIMING SET DEBUT_BREAK_TIME_C = DATEADD(1 DAY TO DEBUT_BREAK_TIME_C),"
                  " FIN_BREAK_TIME_C = DATEADD(1 DAY TO FIN_BREAK_TIME_C)" KOVA_FB_MISPLACED,
                  "UPDATE TIMING SET DEBUT_BREAK_TIME_C = DATEADD(DAY, 1, DEBUT_BREAK_TIME_C),"
                  " FIN_BREAK_TIME_C = DATEADD(DAY, 1, FIN_BREAK_TIME_C)" KOVA_MSSQL_MISPLACED};

// 1 when no break is left to move.
const SqlText PlacedSql{
    "SELECT COUNT(*) FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TIMING" KOVA_FB_MISPLACED ")",
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM TIMING" KOVA_MSSQL_MISPLACED ") THEN 0 ELSE 1 END"};

#undef KOVA_FB_MISPLACED
#undef KOVA_MSSQL_MISPLACED

} // namespace

const SqlText& nightBreaksSql()
{
    return Sql;
}

const SqlText& nightBreaksPlacedSql()
{
    return PlacedSql;
}

int placeNightBreaks(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    if (!execSql(q, Sql.forDialect(db.dialect), {}, error, "placeNightBreaks"))
        return -1;
    return qMax(0, q.numRowsAffected());
}

} // namespace kova
