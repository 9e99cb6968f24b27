#include "attendance/ScopeReach.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Whether one day holds a daily row of anyone: the rows come from staff members, so each
// staff member and schedule is looked up by the daily table's key; the first hit ends it.
// Two texts: RDB$DATABASE vs a derived row.
const SqlText DayHasRowsSql{
    R"(SELECT COUNT(*) AS N FROM RDB$DATABASE
WHERE EXISTS (
  SELECT 1 FROM EFFECTIF E CROSS JOIN TIMING T
  WHERE EXISTS (
    SELECT 1 FROM POINTAGE_P P
    WHERE P.MATRICULE = E.MATRICULE AND P.NOM_TIMING = T.NOM_TIMING AND P.MOIS = :MOIS AND P.JOUR = :JOUR)))",
    R"(SELECT COUNT(*) AS N FROM (SELECT 1 AS ONE) R
WHERE EXISTS (
  SELECT 1 FROM EFFECTIF E CROSS JOIN TIMING T
  WHERE EXISTS (
    SELECT 1 FROM POINTAGE_P P
    WHERE P.MATRICULE = E.MATRICULE AND P.NOM_TIMING = T.NOM_TIMING AND P.MOIS = :MOIS AND P.JOUR = :JOUR)))"};

// The reach days from :DEBUT to :FIN (excluded), as RangeReach tells them.
const SqlText ReachDaysWithinSql{
    R"(SELECT CAST(P.TEMPS AS DATE) AS JOUR
FROM POINTAGE P
WHERE COALESCE(P.POINTAGE1, '') <> 'N' AND P.TEMPS >= :DEBUT AND P.TEMPS < :FIN
GROUP BY CAST(P.TEMPS AS DATE)
HAVING MIN(CASE WHEN P.POINTAGE1 = 'S' THEN 1 ELSE 0 END) = 1
ORDER BY 1)"};

QDateTime midnightOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

// Ranges of one staff member, sorted and merged where they overlap or touch.
QList<StaffDays> merged(QList<StaffDays> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const StaffDays& a, const StaffDays& b) { return a.first < b.first; });
    QList<StaffDays> out;
    for (const StaffDays& r : ranges) {
        if (!out.isEmpty() && r.first <= out.last().last.addDays(1))
            out.last().last = std::max(out.last().last, r.last);
        else
            out << r;
    }
    return out;
}

std::optional<bool> dayHasRows(const AttendanceDb& db, QSqlQuery& q, const QDate& day, DbError* error)
{
    q.bindValue(0, day.toString(u"yyyy-MM"_s));
    q.bindValue(1, day);
    if (!q.exec()) {
        if (error)
            *error = {q.lastError().text(), DayHasRowsSql.forDialect(db.dialect), u"recomputedDays"_s};
        return std::nullopt;
    }
    return q.next() && q.value(0).toInt() > 0;
}

} // namespace

QStringList monthsOf(const QDate& first, const QDate& last)
{
    QStringList months;
    for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1))
        months << m.toString(u"yyyy-MM"_s);
    return months;
}

std::optional<QList<QDate>> reachDaysWithin(const AttendanceDb& db, const ComputeScope& days, DbError* error)
{
    if (days.isEmpty())
        return QList<QDate>{};
    QDate first = days.days.first().first;
    QDate last = days.days.first().last;
    for (const StaffDays& r : days.days) {
        first = std::min(first, r.first);
        last = std::max(last, r.last);
    }
    QSet<QDate> covered;
    for (const StaffDays& r : days.days)
        for (QDate d = r.first; d <= r.last; d = d.addDays(1))
            covered.insert(d);
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, ReachDaysWithinSql.forDialect(db.dialect),
                 {toDbDateTime(midnightOf(first)), toDbDateTime(midnightOf(last.addDays(1)))}, error,
                 "reachDaysWithin"))
        return std::nullopt;
    QList<QDate> reach;
    while (q.next()) {
        const QDate day = q.value(0).toDate();
        if (covered.contains(day))
            reach << day;
    }
    return reach;
}

std::optional<RecomputedDays> recomputedDays(const AttendanceDb& db, const ComputeScope& scope,
                                             DbError* error)
{
    QMap<QString, QList<StaffDays>> byStaff;
    for (const StaffDays& r : scope.days) {
        if (!r.first.isValid() || !r.last.isValid() || r.last < r.first)
            continue;
        byStaff[r.matricule] << StaffDays{r.matricule, r.first.addDays(-2), r.last.addDays(1)};
    }
    ComputeScope widened;
    for (auto it = byStaff.begin(); it != byStaff.end(); ++it)
        widened.days += merged(it.value());

    // The days that every staff member needs: without a row yet, or reach days now.
    QSet<QDate> everyone;
    for (const StaffDays& r : widened.days)
        if (r.matricule.isEmpty())
            for (QDate d = r.first; d <= r.last; d = d.addDays(1))
                everyone.insert(d);
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!q.prepare(DayHasRowsSql.forDialect(db.dialect))) {
        if (error)
            *error = {q.lastError().text(), DayHasRowsSql.forDialect(db.dialect), u"recomputedDays"_s};
        return std::nullopt;
    }
    QSet<QDate> checked;
    QList<QDate> added;
    for (const StaffDays& r : widened.days) {
        for (QDate d = r.first; d <= r.last; d = d.addDays(1)) {
            if (everyone.contains(d) || checked.contains(d))
                continue;
            checked.insert(d);
            const auto has = dayHasRows(db, q, d, error);
            if (!has)
                return std::nullopt;
            if (!*has)
                added << d;
        }
    }
    const auto reach = reachDaysWithin(db, widened, error);
    if (!reach)
        return std::nullopt;
    for (const QDate& d : *reach)
        if (!everyone.contains(d))
            added << d;
    if (added.isEmpty())
        return RecomputedDays{widened, *reach};
    QList<StaffDays> all;
    for (const StaffDays& r : widened.days)
        if (r.matricule.isEmpty())
            all << r;
    for (const QDate& d : added)
        all << StaffDays{QString(), d, d};
    ComputeScope result;
    for (const StaffDays& r : widened.days)
        if (!r.matricule.isEmpty())
            result.days << r;
    result.days += merged(all);
    return RecomputedDays{result, *reach};
}

QList<NamedSql> scopeReachSqlTexts()
{
    return {NamedSql::of(u"POINTAGE_P_JOUR_PRESENT"_s, DayHasRowsSql),
            NamedSql::of(u"JOURS_SUITE_PERIODE"_s, ReachDaysWithinSql)};
}

} // namespace kova
