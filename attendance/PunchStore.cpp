#include "attendance/PunchStore.h"

#include "attendance/RangeReach.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// POINTAGE_ALL: every punch but the placeholders, with the staff member's name and device;
// a typed punch with the author and reason of its latest audit row.
// Two texts: || and LPAD vs + and CONVERT.
const SqlText PunchListSql{
    R"(SELECT P.MATRICULE,
  CASE WHEN E.MATRICULE IS NULL THEN NULL ELSE COALESCE(E.NOM, '') || ' ' || COALESCE(E.PRENOM, '') END AS NOM_PRENOM,
  E.N_POINTEUS,
  CAST(EXTRACT(YEAR FROM P.TEMPS) AS VARCHAR(4)) || '-' || LPAD(CAST(EXTRACT(MONTH FROM P.TEMPS) AS VARCHAR(2)), 2, '0') AS MOIS,
  CAST(P.TEMPS AS DATE) AS DATE1,
  CAST(P.TEMPS AS TIME) AS TIME1,
  P.TEMPS,
  P.POINTAGE1,
  H.UTILISATEUR,
  H.MOTIF
FROM POINTAGE P
LEFT JOIN EFFECTIF E ON E.MATRICULE = P.MATRICULE
LEFT JOIN POINTAGE_HISTORIQUE H ON P.POINTAGE1 = 'R' AND H.ID = (
  SELECT MAX(A.ID) FROM POINTAGE_HISTORIQUE A
  WHERE A.MATRICULE = P.MATRICULE AND A.TEMPS = P.TEMPS AND A.ACTION1 = 'AJOUT')
WHERE P.POINTAGE1 IS NULL OR P.POINTAGE1 <> 'N'
ORDER BY P.MATRICULE, P.TEMPS)",
    R"(SELECT P.MATRICULE,
  CASE WHEN E.MATRICULE IS NULL THEN NULL ELSE COALESCE(E.NOM, '') + ' ' + COALESCE(E.PRENOM, '') END AS NOM_PRENOM,
  E.N_POINTEUS,
  CONVERT(char(7), P.TEMPS, 120) AS MOIS,
  CAST(P.TEMPS AS date) AS DATE1,
  CAST(P.TEMPS AS time) AS TIME1,
  P.TEMPS,
  P.POINTAGE1,
  H.UTILISATEUR,
  H.MOTIF
FROM POINTAGE P
LEFT JOIN EFFECTIF E ON E.MATRICULE = P.MATRICULE
LEFT JOIN POINTAGE_HISTORIQUE H ON P.POINTAGE1 = 'R' AND H.ID = (
  SELECT MAX(A.ID) FROM POINTAGE_HISTORIQUE A
  WHERE A.MATRICULE = P.MATRICULE AND A.TEMPS = P.TEMPS AND A.ACTION1 = 'AJOUT')
WHERE P.POINTAGE1 IS NULL OR P.POINTAGE1 <> 'N'
ORDER BY P.MATRICULE, P.TEMPS)"};

// POINTAGE_P_Lig: the punches beside a daily row.
const SqlText DayPunchesSql{
    R"(SELECT P.MATRICULE, P.TEMPS, CAST(P.TEMPS AS TIME) AS TIME1, CAST(P.TEMPS AS DATE) AS JOUR, P.POINTAGE1
FROM POINTAGE P
WHERE P.MATRICULE = :MATRICULE AND P.TEMPS >= :DEBUT AND P.TEMPS <= :FIN
  AND (P.POINTAGE1 IS NULL OR P.POINTAGE1 <> 'N')
ORDER BY P.TEMPS)"};

// MIN_MAX_POINTAGE
const SqlText MinMaxSql{
    "SELECT CAST(MIN(P.TEMPS) AS DATE) AS MIN_DATE, CAST(MAX(P.TEMPS) AS DATE) AS MAX_DATE FROM POINTAGE P"};

const SqlText AddPunchSql{
    "INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1) VALUES (:MATRICULE, :TEMPS, 'R')"};

// The placeholder at a typed punch's instant turns into the typed punch.
const SqlText PlaceholderToPunchSql{"UPDATE POINTAGE SET POINTAGE1 = 'R' WHERE MATRICULE = :MATRICULE AND "
                                    "TEMPS = :TEMPS AND POINTAGE1 = 'N'"};

// POINTAGE_Modifier: the listed punch at one instant.
const SqlText HasPunchSql{
    "SELECT COUNT(*) AS N FROM POINTAGE WHERE MATRICULE = :MATRICULE1 AND TEMPS = :TEMPS1 "
    "AND (POINTAGE1 IS NULL OR POINTAGE1 <> 'N')"};

// POINTAGE_Modifier's delete: placeholders are not reachable from the list.
const SqlText DeletePunchSql{"DELETE FROM POINTAGE WHERE MATRICULE = :MATRICULE1 AND TEMPS = :TEMPS1 "
                             "AND (POINTAGE1 IS NULL OR POINTAGE1 <> 'N')"};

const SqlText DeleteAllSql{"DELETE FROM POINTAGE"};

const SqlText DeletePlaceholdersSql{"DELETE FROM POINTAGE WHERE POINTAGE1 = 'N'"};

// One staff-day's placeholder, found through the key of POINTAGE.
const SqlText DeleteDayPlaceholderSql{
    "DELETE FROM POINTAGE WHERE MATRICULE = ? AND TEMPS >= ? AND TEMPS < ? AND POINTAGE1 = 'N'"};

// The placeholders of a few days, to delete only those that are there.
const SqlText PlaceholdersInSql{
    "SELECT MATRICULE, TEMPS FROM POINTAGE WHERE TEMPS >= ? AND TEMPS < ? AND POINTAGE1 = 'N'"};
// Beyond this many days the placeholders are deleted staff-day by staff-day unread.
constexpr qint64 PlaceholderReadDays = 31;

// MOIS: the months that hold punches.
// Two texts: EXTRACT vs DATEPART.
const SqlText MonthsSql{
    "SELECT DISTINCT EXTRACT(YEAR FROM P.TEMPS) AS ANNEE, EXTRACT(MONTH FROM P.TEMPS) AS MOIS "
    "FROM POINTAGE P ORDER BY 1, 2",
    "SELECT DISTINCT DATEPART(YEAR, P.TEMPS) AS ANNEE, DATEPART(MONTH, P.TEMPS) AS MOIS "
    "FROM POINTAGE P ORDER BY 1, 2"};

// The placeholder fill of one range of days: every staff member, every day from :PREMIER
// to :DERNIER without a punch of his gets one at 12:00:00. The days come from a
// recursive list (at most a month), each lookup uses the key of POINTAGE.
// Two texts: WITH RECURSIVE and RDB$DATABASE vs WITH and MAXRECURSION, date + 1 vs DATEADD.
const SqlText FillSql{
    R"(INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1)
WITH RECURSIVE J (JOUR, DERNIER) AS (
  SELECT CAST(:PREMIER AS DATE), CAST(:DERNIER AS DATE) FROM RDB$DATABASE
  UNION ALL
  SELECT J.JOUR + 1, J.DERNIER FROM J WHERE J.JOUR < J.DERNIER)
SELECT E.MATRICULE, DATEADD(HOUR, 12, CAST(J.JOUR AS TIMESTAMP)) AS TEMPS, 'N' AS POINTAGE1
FROM EFFECTIF E
CROSS JOIN J
WHERE NOT EXISTS (
  SELECT 1 FROM POINTAGE P
  WHERE P.MATRICULE = E.MATRICULE
    AND P.TEMPS >= CAST(J.JOUR AS TIMESTAMP)
    AND P.TEMPS < CAST(J.JOUR + 1 AS TIMESTAMP)))",
    R"(WITH J (JOUR, DERNIER) AS (
  SELECT CAST(:PREMIER AS date), CAST(:DERNIER AS date)
  UNION ALL
  SELECT DATEADD(DAY, 1, J.JOUR), J.DERNIER FROM J WHERE J.JOUR < J.DERNIER)
INSERT INTO POINTAGE (MATRICULE, TEMPS, POINTAGE1)
SELECT E.MATRICULE, DATEADD(HOUR, 12, CAST(J.JOUR AS datetime2)) AS TEMPS, 'N' AS POINTAGE1
FROM EFFECTIF E
CROSS JOIN J
WHERE NOT EXISTS (
  SELECT 1 FROM POINTAGE P
  WHERE P.MATRICULE = E.MATRICULE
    AND P.TEMPS >= CAST(J.JOUR AS datetime2)
    AND P.TEMPS < DATEADD(DAY, 1, CAST(J.JOUR AS datetime2)))
OPTION (MAXRECURSION 400))"};

} // namespace

std::optional<QList<PunchRow>> PunchStore::punchList(DbError* error) const
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, PunchListSql.forDialect(m_db.dialect), {}, error, "PunchStore::punchList"))
        return std::nullopt;
    QList<PunchRow> rows;
    while (q.next()) {
        PunchRow row;
        row.matricule = q.value(0).toString();
        row.nomPrenom = q.value(1).toString();
        row.nPointeus = q.value(2).toString();
        row.mois = q.value(3).toString();
        row.date1 = q.value(4).toDate();
        row.time1 = q.value(5).toTime();
        row.temps = fromDbDateTime(q.value(6));
        row.pointage1 = q.value(7).toString();
        row.auteur = q.value(8).toString();
        row.motif = q.value(9).toString();
        rows.append(row);
    }
    return rows;
}

std::optional<QList<PunchRow>> PunchStore::punchesOf(const QString& matricule, const QDate& first,
                                                     const QDate& last, DbError* error) const
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    const QVariant from = toDbDateTime(QDateTime(first, QTime(0, 0), Qt::UTC));
    const QVariant to = toDbDateTime(QDateTime(last.addDays(1), QTime(0, 0), Qt::UTC));
    if (!execSql(q, DayPunchesSql.forDialect(m_db.dialect), {matricule, from, to}, error,
                 "PunchStore::punchesOf"))
        return std::nullopt;
    QList<PunchRow> rows;
    while (q.next()) {
        PunchRow row;
        row.matricule = q.value(0).toString();
        row.temps = fromDbDateTime(q.value(1));
        row.time1 = q.value(2).toTime();
        row.date1 = q.value(3).toDate();
        row.pointage1 = q.value(4).toString();
        rows.append(row);
    }
    return rows;
}

bool PunchStore::minMaxDates(QDate* minDate, QDate* maxDate, DbError* error) const
{
    QSqlQuery q(m_db.db);
    if (!execSql(q, MinMaxSql.forDialect(m_db.dialect), {}, error, "PunchStore::minMaxDates"))
        return false;
    const bool any = q.next();
    *minDate = any ? q.value(0).toDate() : QDate();
    *maxDate = any ? q.value(1).toDate() : QDate();
    return true;
}

bool PunchStore::addPunch(const QString& matricule, const QDateTime& temps, DbError* error)
{
    if (matricule.trimmed().isEmpty() || !temps.isValid()) {
        if (error)
            *error = {u"numéro ou temps vide"_s, {}, u"PunchStore::addPunch"_s};
        return false;
    }
    QSqlQuery q(m_db.db);
    if (!execSql(q, PlaceholderToPunchSql.forDialect(m_db.dialect), {matricule, toDbDateTime(temps)}, error,
                 "PunchStore::addPunch"))
        return false;
    if (q.numRowsAffected() == 1)
        return true;
    return execSql(q, AddPunchSql.forDialect(m_db.dialect), {matricule, toDbDateTime(temps)}, error,
                   "PunchStore::addPunch");
}

std::optional<bool> PunchStore::hasPunch(const QString& matricule, const QDateTime& temps,
                                         DbError* error) const
{
    QSqlQuery q(m_db.db);
    if (!execSql(q, HasPunchSql.forDialect(m_db.dialect), {matricule, toDbDateTime(temps)}, error,
                 "PunchStore::hasPunch"))
        return std::nullopt;
    return q.next() && q.value(0).toInt() > 0;
}

bool PunchStore::deletePunch(const QString& matricule, const QDateTime& temps, DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, DeletePunchSql.forDialect(m_db.dialect), {matricule, toDbDateTime(temps)}, error,
                   "PunchStore::deletePunch");
}

bool PunchStore::deleteAll(DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, DeleteAllSql.forDialect(m_db.dialect), {}, error, "PunchStore::deleteAll");
}

bool PunchStore::deletePlaceholders(DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, DeletePlaceholdersSql.forDialect(m_db.dialect), {}, error,
                   "PunchStore::deletePlaceholders");
}

bool PunchStore::deletePlaceholdersOn(const QList<std::pair<QString, QDate>>& staffDays, DbError* error)
{
    if (staffDays.isEmpty())
        return true;
    const QString sql = DeleteDayPlaceholderSql.forDialect(m_db.dialect);
    QSqlQuery q(m_db.db);
    bool prepared = false;
    // Over a few days one read finds the staff-days that hold a placeholder, so that a
    // batch of punches on days without any costs no delete. Staff numbers are compared
    // loosely (blanks, case): a loose match only costs a delete that finds nothing.
    auto loose = [](QString number) {
        while (number.endsWith(u' '))
            number.chop(1);
        return number.toCaseFolded();
    };
    QDate first = staffDays.first().second;
    QDate last = first;
    for (const auto& staffDay : staffDays) {
        first = std::min(first, staffDay.second);
        last = std::max(last, staffDay.second);
    }
    std::optional<QSet<std::pair<QString, QDate>>> held;
    if (first.daysTo(last) < PlaceholderReadDays) {
        QSqlQuery read(m_db.db);
        read.setForwardOnly(true);
        if (!execSql(
                read, PlaceholdersInSql.forDialect(m_db.dialect),
                {toDbDateTime(first.startOfDay(Qt::UTC)), toDbDateTime(last.addDays(1).startOfDay(Qt::UTC))},
                error, "PunchStore::deletePlaceholdersOn"))
            return false;
        held.emplace();
        while (read.next())
            held->insert({loose(read.value(0).toString()), fromDbDateTime(read.value(1)).date()});
    }
    for (const auto& [matricule, day] : staffDays) {
        if (held && !held->contains({loose(matricule), day}))
            continue;
        if (!prepared && !q.prepare(sql)) {
            if (error)
                *error = {q.lastError().text(), sql, u"PunchStore::deletePlaceholdersOn"_s};
            return false;
        }
        prepared = true;
        q.bindValue(0, matricule);
        q.bindValue(1, toDbDateTime(day.startOfDay(Qt::UTC)));
        q.bindValue(2, toDbDateTime(day.addDays(1).startOfDay(Qt::UTC)));
        if (!q.exec()) {
            if (error)
                *error = {q.lastError().text(), sql, u"PunchStore::deletePlaceholdersOn"_s};
            return false;
        }
    }
    return true;
}

std::optional<QList<std::pair<int, int>>> PunchStore::months(DbError* error) const
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, MonthsSql.forDialect(m_db.dialect), {}, error, "PunchStore::months"))
        return std::nullopt;
    QList<std::pair<int, int>> result;
    while (q.next())
        result.append({q.value(0).toInt(), q.value(1).toInt()});
    return result;
}

int PunchStore::fillRange(const QDate& first, const QDate& last, DbError* error)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return 0;
    QSqlQuery q(m_db.db);
    if (!execSql(q, FillSql.forDialect(m_db.dialect), {first, last}, error, "PunchStore::fillRange"))
        return -1;
    return qMax(0, q.numRowsAffected());
}

int PunchStore::fillPlaceholders(DbError* error, const Progress& progress)
{
    const auto list = placeholderSpans(m_db, error);
    if (!list)
        return -1;
    const int total = static_cast<int>(list->size());
    if (progress)
        progress(0, total);
    int inserted = 0;
    int done = 0;
    for (const DayRange& span : *list) {
        const int added = fillRange(span.first, span.last, error);
        if (added < 0)
            return -1;
        inserted += added;
        if (progress)
            progress(++done, total);
    }
    return inserted;
}

int PunchStore::fillWithin(const QList<DayRange>& ranges, DbError* error)
{
    if (ranges.isEmpty())
        return 0;
    const auto spans = placeholderSpans(m_db, error);
    if (!spans)
        return -1;
    int inserted = 0;
    for (const DayRange& span : *spans)
        for (const DayRange& range : ranges) {
            const int added =
                fillRange(std::max(span.first, range.first), std::min(span.last, range.last), error);
            if (added < 0)
                return -1;
            inserted += added;
        }
    return inserted;
}

QList<NamedSql> PunchStore::sqlTexts()
{
    return {NamedSql::of(u"POINTAGE_ALL"_s, PunchListSql),
            NamedSql::of(u"POINTAGE_P_Lig"_s, DayPunchesSql),
            NamedSql::of(u"MIN_MAX_POINTAGE"_s, MinMaxSql),
            NamedSql::of(u"POINTAGE_ADD_R"_s, AddPunchSql),
            NamedSql::of(u"POINTAGE_N_TO_R"_s, PlaceholderToPunchSql),
            NamedSql::of(u"POINTAGE_Modifier"_s, HasPunchSql),
            NamedSql::of(u"POINTAGE_DELETE"_s, DeletePunchSql),
            NamedSql::of(u"Del_POINTAGE"_s, DeleteAllSql),
            NamedSql::of(u"DEL_Pointage_N"_s, DeletePlaceholdersSql),
            NamedSql::of(u"DEL_Pointage_N_Jour"_s, DeleteDayPlaceholderSql),
            NamedSql::of(u"POINTAGE_N_Jours"_s, PlaceholdersInSql),
            NamedSql::of(u"MOIS"_s, MonthsSql),
            NamedSql::of(u"FILL"_s, FillSql)};
}

} // namespace kova
