#include "attendance/RangeReach.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The months that hold ordinary punches (neither placeholders nor reach punches).
// Two texts: EXTRACT vs DATEPART.
const SqlText OrdinaryMonthsSql{
    R"(SELECT DISTINCT EXTRACT(YEAR FROM P.TEMPS) AS ANNEE, EXTRACT(MONTH FROM P.TEMPS) AS MOIS
FROM POINTAGE P
WHERE COALESCE(P.POINTAGE1, '') NOT IN ('N', 'S')
ORDER BY 1, 2)",
    R"(SELECT DISTINCT DATEPART(YEAR, P.TEMPS) AS ANNEE, DATEPART(MONTH, P.TEMPS) AS MOIS
FROM POINTAGE P
WHERE COALESCE(P.POINTAGE1, '') NOT IN ('N', 'S')
ORDER BY 1, 2)"};

// The days whose punches, placeholders aside, are all reach punches.
const SqlText ReachDaysSql{
    R"(SELECT CAST(P.TEMPS AS DATE) AS JOUR
FROM POINTAGE P
WHERE COALESCE(P.POINTAGE1, '') <> 'N'
GROUP BY CAST(P.TEMPS AS DATE)
HAVING MIN(CASE WHEN P.POINTAGE1 = 'S' THEN 1 ELSE 0 END) = 1
ORDER BY 1)"};

const SqlText PromoteSql{
    "UPDATE POINTAGE SET POINTAGE1 = ? WHERE POINTAGE1 = 'S' AND TEMPS >= ? AND TEMPS < ?"};

// Only the row just stored by the source: a punch typed meanwhile keeps its letter.
const SqlText MarkSql{
    "UPDATE POINTAGE SET POINTAGE1 = 'S' WHERE MATRICULE = ? AND TEMPS = ? AND COALESCE(POINTAGE1, '') = ?"};

const SqlText DeleteDayRowsSql{"DELETE FROM POINTAGE_P WHERE JOUR = ?"};

// A downloaded punch carries the empty letter, never NULL (the batch writes it so).
QString letter(const QString& state)
{
    return state.isNull() ? u""_s : state;
}

QDateTime midnightOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

std::optional<QList<QDate>> reachDays(const AttendanceDb& db, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, ReachDaysSql.forDialect(db.dialect), {}, error, "reachDays"))
        return std::nullopt;
    QList<QDate> days;
    while (q.next())
        days << q.value(0).toDate();
    return days;
}

} // namespace

QDateTime rangeReach(const QDate& last)
{
    return midnightOf(last.addDays(2));
}

bool keptByRange(const DayRange& range, const QDateTime& moment)
{
    return moment >= midnightOf(range.first) && moment <= rangeReach(range.last);
}

bool promoteReachPunches(const DbRef& db, const DayRange& range, const QString& state, DbError* error)
{
    QSqlQuery q(db.db);
    return execSql(q, PromoteSql.forDialect(db.dialect),
                   {letter(state), toDbDateTime(midnightOf(range.first)),
                    toDbDateTime(midnightOf(range.last.addDays(1)))},
                   error, "promoteReachPunches");
}

bool markReachPunches(const DbRef& db, const DayRange& range, const QList<Punch>& punches,
                      const QString& state, DbError* error)
{
    const QDateTime after = midnightOf(range.last.addDays(1));
    QSqlQuery q(db.db);
    bool prepared = false;
    for (const Punch& punch : punches) {
        if (punch.moment < after)
            continue;
        const QString sql = MarkSql.forDialect(db.dialect);
        if (!prepared && !(prepared = q.prepare(sql))) {
            if (error)
                *error = {q.lastError().text(), sql, u"markReachPunches"_s};
            return false;
        }
        q.bindValue(0, punch.matricule);
        q.bindValue(1, toDbDateTime(punch.moment));
        q.bindValue(2, letter(state));
        if (!q.exec()) {
            if (error)
                *error = {q.lastError().text(), sql, u"markReachPunches"_s};
            return false;
        }
    }
    return true;
}

std::optional<QList<DayRange>> placeholderSpans(const AttendanceDb& db, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, OrdinaryMonthsSql.forDialect(db.dialect), {}, error, "placeholderSpans"))
        return std::nullopt;
    QList<DayRange> spans;
    QSet<QDate> months;
    while (q.next()) {
        const QDate first(q.value(0).toInt(), q.value(1).toInt(), 1);
        months.insert(first);
        spans.append({first, first.addMonths(1).addDays(-1)});
    }
    const auto days = reachDays(db, error);
    if (!days)
        return std::nullopt;
    for (const QDate& day : *days)
        if (!months.contains(QDate(day.year(), day.month(), 1)))
            spans.append({day, day});
    return spans;
}

int dropReachDayRows(const AttendanceDb& db, DbError* error)
{
    const auto days = reachDays(db, error);
    if (!days)
        return -1;
    int dropped = 0;
    QSqlQuery q(db.db);
    for (const QDate& day : *days) {
        if (!execSql(q, DeleteDayRowsSql.forDialect(db.dialect), {day}, error, "dropReachDayRows"))
            return -1;
        dropped += qMax(0, q.numRowsAffected());
    }
    return dropped;
}

QList<NamedSql> rangeReachSqlTexts()
{
    return {NamedSql::of(u"MOIS_ORDINAIRES"_s, OrdinaryMonthsSql),
            NamedSql::of(u"JOURS_SUITE"_s, ReachDaysSql), NamedSql::of(u"POINTAGE_S_PROMU"_s, PromoteSql),
            NamedSql::of(u"POINTAGE_S"_s, MarkSql),
            NamedSql::of(u"DEL_POINTAGE_P_SUITE"_s, DeleteDayRowsSql)};
}

} // namespace kova
