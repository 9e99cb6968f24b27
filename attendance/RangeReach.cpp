#include "RangeReach.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The months of the real punches and the latest punch of each.
const SqlText HeldMonthsSql{
    R"(SELECT EXTRACT(YEAR FROM P.TEMPS) AS ANNEE, EXTRACT(MONTH FROM P.TEMPS) AS MOIS, MAX(P.TEMPS) AS DERNIER
FROM POINTAGE P
WHERE P.POINTAGE1 IS NULL OR P.POINTAGE1 <> 'N'
GROUP BY EXTRACT(YEAR FROM P.TEMPS), EXTRACT(MONTH FROM P.TEMPS)
ORDER BY 1, 2)",
    R"(SELECT DATEPART(YEAR, P.TEMPS) AS ANNEE, DATEPART(MONTH, P.TEMPS) AS MOIS, MAX(P.TEMPS) AS DERNIER
FROM POINTAGE P
WHERE P.POINTAGE1 IS NULL OR P.POINTAGE1 <> 'N'
GROUP BY DATEPART(YEAR, P.TEMPS), DATEPART(MONTH, P.TEMPS)
ORDER BY 1, 2)"};

const SqlText DeleteMonthRowsSql{"DELETE FROM POINTAGE_P WHERE MOIS = ?", "DELETE FROM POINTAGE_P WHERE MOIS = ?"};

} // namespace

QDateTime rangeReach(const QDate& last)
{
    return QDateTime(last.addDays(2), QTime(0, 0), Qt::UTC);
}

bool keptByRange(const DayRange& range, const QDateTime& moment)
{
    return moment >= QDateTime(range.first, QTime(0, 0), Qt::UTC) && moment <= rangeReach(range.last);
}

std::optional<QList<HeldMonth>> heldMonths(const AttendanceDb& db, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, HeldMonthsSql.forDialect(db.dialect), {}, error, "heldMonths"))
        return std::nullopt;
    QList<HeldMonth> months;
    while (q.next()) {
        const QDate first(q.value(0).toInt(), q.value(1).toInt(), 1);
        const bool afterHeld = !months.isEmpty() && months.last().first == first.addMonths(-1);
        months.append({first, afterHeld && fromDbDateTime(q.value(2)) <= rangeReach(first.addDays(-1))});
    }
    return months;
}

std::optional<QList<DayRange>> placeholderSpans(const AttendanceDb& db, DbError* error)
{
    const auto months = heldMonths(db, error);
    if (!months)
        return std::nullopt;
    QList<DayRange> spans;
    for (const HeldMonth& month : *months)
        spans.append({month.first, month.tail ? month.first : month.first.addMonths(1).addDays(-1)});
    return spans;
}

int dropTailMonthRows(const AttendanceDb& db, DbError* error)
{
    const auto months = heldMonths(db, error);
    if (!months)
        return -1;
    int dropped = 0;
    QSqlQuery q(db.db);
    for (const HeldMonth& month : *months) {
        if (!month.tail)
            continue;
        const QString key = month.first.toString(u"yyyy-MM"_s);
        if (!execSql(q, DeleteMonthRowsSql.forDialect(db.dialect), {key}, error, "dropTailMonthRows"))
            return -1;
        dropped += qMax(0, q.numRowsAffected());
    }
    return dropped;
}

QList<NamedSql> rangeReachSqlTexts()
{
    return {NamedSql::of(u"HELD_MONTHS"_s, HeldMonthsSql),
            NamedSql::of(u"DEL_POINTAGE_P_TAIL"_s, DeleteMonthRowsSql)};
}

} // namespace kova
