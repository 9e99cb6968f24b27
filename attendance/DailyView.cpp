#include "attendance/DailyView.h"

#include "attendance/DayAnomalies.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr qint64 MsPerHour = 3'600'000;

// POINTAGE_P, the daily view. WEEKEND tests the day's number (Firebird: Monday 1 ...
// Sunday 7; SQL Server: Sunday 1 ... Saturday 7, whatever DATEFIRST says) as a whole
// element of WEEKDAY1. A leave day lies in the first 61 days of a period with both ends.
// Two texts: || vs +, EXTRACT/POSITION vs DATEPART/CHARINDEX, date + n vs DATEADD.
const SqlText DailyViewSql{
    R"(SELECT P.MATRICULE, P.NOM_TIMING, P.MOIS, P.JOUR, P.DEBUT, P.FIN, P.RETARD, P.BREAK_TIME,
  COALESCE(E.NOM, '') || ' ' || COALESCE(E.PRENOM, '') AS NOM_PRENOM,
  E.ETABLISSEMENT,
  E.DEPARTEMENT,
  E.N_POINTEUS,
  CAST(CASE WHEN E.BLOQUE = 0 THEN 'ACTIVE' ELSE 'BLOQUE' END AS VARCHAR(6)) AS BLOQUE,
  T.DUREE,
  T.DUREE_BREAK_TIME,
  T.PRIX_H_B,
  T.JOURS_FERIES_INCLU,
  CAST(CASE WHEN POSITION(',' || CAST(CASE WHEN EXTRACT(WEEKDAY FROM P.JOUR) = 0 THEN 7
      ELSE EXTRACT(WEEKDAY FROM P.JOUR) END AS VARCHAR(2)) || ','
    IN ',' || COALESCE(T.WEEKDAY1, '') || ',') > 0 THEN 'W' END AS VARCHAR(1)) AS WEEKEND,
  DATEADD(MILLISECOND, ABS(CAST(DATEDIFF(MILLISECOND FROM P.RETARD TO T.DUREE) AS BIGINT)),
    TIME '00:00:00') AS TRAVAIL,
  CASE WHEN ABS(CAST(DATEDIFF(MILLISECOND FROM P.RETARD TO T.DUREE) AS BIGINT))
      = CAST(DATEDIFF(MILLISECOND FROM TIME '00:00:00' TO T.DUREE) AS BIGINT)
    THEN T.PRIX_H_C ELSE T.PRIX_H END AS PRIX_H,
  H.FETES,
  CAST(CASE WHEN H.FETES IS NOT NULL THEN 'F' END AS VARCHAR(1)) AS F,
  CAST(CASE WHEN EXISTS (
      SELECT 1 FROM EFFECTIF_VACANCES V
      WHERE V.MATRICULE = P.MATRICULE AND V.DEBUT <= P.JOUR AND P.JOUR <= V.FIN AND P.JOUR <= V.DEBUT + 60)
    THEN 'C' END AS VARCHAR(1)) AS CONGE,
  CAST(CASE WHEN P.RETARD = TIME '00:00:00' THEN 'P' WHEN P.RETARD = T.DUREE THEN 'A' ELSE 'R' END
    AS VARCHAR(1)) AS ETAT
FROM POINTAGE_P P
JOIN EFFECTIF E ON E.MATRICULE = P.MATRICULE
JOIN TIMING T ON T.NOM_TIMING = P.NOM_TIMING
LEFT JOIN JOURS_FERIES H ON H.DATES = CAST(P.DEBUT AS DATE)
WHERE EXISTS (
  SELECT 1 FROM TYPE_TIMING_LIG L
  WHERE L.TYPE_TIMING1 = E.TYPE_TIMING1 AND L.NOM_TIMING = P.NOM_TIMING
    AND L.DEBUT <= CAST(P.DEBUT AS DATE) AND CAST(P.DEBUT AS DATE) <= L.FIN)
ORDER BY P.MATRICULE, CAST(P.DEBUT AS DATE), P.NOM_TIMING, P.JOUR)",
    R"(SELECT P.MATRICULE, P.NOM_TIMING, P.MOIS, P.JOUR, P.DEBUT, P.FIN, P.RETARD, P.BREAK_TIME,
  COALESCE(E.NOM, '') + ' ' + COALESCE(E.PRENOM, '') AS NOM_PRENOM,
  E.ETABLISSEMENT,
  E.DEPARTEMENT,
  E.N_POINTEUS,
  CAST(CASE WHEN E.BLOQUE = 0 THEN 'ACTIVE' ELSE 'BLOQUE' END AS nvarchar(6)) AS BLOQUE,
  T.DUREE,
  T.DUREE_BREAK_TIME,
  T.PRIX_H_B,
  T.JOURS_FERIES_INCLU,
  CAST(CASE WHEN CHARINDEX(',' + CAST((DATEPART(WEEKDAY, P.JOUR) + @@DATEFIRST - 1) % 7 + 1 AS nvarchar(2)) + ',',
      ',' + COALESCE(T.WEEKDAY1, '') + ',') > 0 THEN 'W' END AS nvarchar(1)) AS WEEKEND,
  DATEADD(MILLISECOND, ABS(DATEDIFF(MILLISECOND, P.RETARD, T.DUREE)), CAST('00:00:00' AS time)) AS TRAVAIL,
  CASE WHEN ABS(DATEDIFF(MILLISECOND, P.RETARD, T.DUREE))
      = DATEDIFF(MILLISECOND, CAST('00:00:00' AS time), T.DUREE)
    THEN T.PRIX_H_C ELSE T.PRIX_H END AS PRIX_H,
  H.FETES,
  CAST(CASE WHEN H.FETES IS NOT NULL THEN 'F' END AS nvarchar(1)) AS F,
  CAST(CASE WHEN EXISTS (
      SELECT 1 FROM EFFECTIF_VACANCES V
      WHERE V.MATRICULE = P.MATRICULE AND V.DEBUT <= P.JOUR AND P.JOUR <= V.FIN
        AND P.JOUR <= DATEADD(DAY, 60, V.DEBUT))
    THEN 'C' END AS nvarchar(1)) AS CONGE,
  CAST(CASE WHEN P.RETARD = CAST('00:00:00' AS time) THEN 'P' WHEN P.RETARD = T.DUREE THEN 'A' ELSE 'R' END
    AS nvarchar(1)) AS ETAT
FROM POINTAGE_P P
JOIN EFFECTIF E ON E.MATRICULE = P.MATRICULE
JOIN TIMING T ON T.NOM_TIMING = P.NOM_TIMING
LEFT JOIN JOURS_FERIES H ON H.DATES = CAST(P.DEBUT AS date)
WHERE EXISTS (
  SELECT 1 FROM TYPE_TIMING_LIG L
  WHERE L.TYPE_TIMING1 = E.TYPE_TIMING1 AND L.NOM_TIMING = P.NOM_TIMING
    AND L.DEBUT <= CAST(P.DEBUT AS date) AND CAST(P.DEBUT AS date) <= L.FIN)
ORDER BY P.MATRICULE, CAST(P.DEBUT AS date), P.NOM_TIMING, P.JOUR)"};

qint64 timeMs(const QVariant& v)
{
    return v.isNull() ? 0 : v.toTime().msecsSinceStartOfDay();
}

std::optional<double> optionalDouble(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

DailyRow readRow(const QSqlQuery& q)
{
    DailyRow row;
    row.matricule = q.value(0).toString();
    row.nomTiming = q.value(1).toString();
    row.mois = q.value(2).toString();
    row.jour = q.value(3).toDate();
    row.debut = fromDbDateTime(q.value(4));
    row.fin = fromDbDateTime(q.value(5));
    row.retardMs = timeMs(q.value(6));
    row.breakTimeMs = timeMs(q.value(7));
    row.nomPrenom = q.value(8).toString();
    row.etablissement = q.value(9).toString();
    row.departement = q.value(10).toString();
    row.nPointeus = q.value(11).toString();
    row.bloque = q.value(12).toString();
    row.dureeMs = timeMs(q.value(13));
    row.dureeBreakTimeMs = timeMs(q.value(14));
    row.prixHB = optionalDouble(q.value(15));
    if (!q.value(16).isNull())
        row.joursFeriesInclu = q.value(16).toInt();
    row.weekend = q.value(17).toString();
    row.travailMs = timeMs(q.value(18));
    row.prixH = optionalDouble(q.value(19));
    row.fetes = q.value(20).toString();
    row.f = q.value(21).toString();
    row.conge = q.value(22).toString();
    row.etat = q.value(23).toString();
    calculateDailyFields(row);
    return row;
}

// The columns the monthly fold reads, in the order readFoldRow() takes them.
const char* const FoldColumns = "X.MATRICULE, X.NOM_TIMING, X.MOIS, X.JOUR, X.RETARD, X.BREAK_TIME, "
                                "X.DUREE_BREAK_TIME, X.PRIX_H_B, X.JOURS_FERIES_INCLU, X.WEEKEND, X.TRAVAIL, "
                                "X.PRIX_H, X.F, X.CONGE, X.ETAT";

DailyRow readFoldRow(const QSqlQuery& q)
{
    DailyRow row;
    row.matricule = q.value(0).toString();
    row.nomTiming = q.value(1).toString();
    row.mois = q.value(2).toString();
    row.jour = q.value(3).toDate();
    row.retardMs = timeMs(q.value(4));
    row.breakTimeMs = timeMs(q.value(5));
    row.dureeBreakTimeMs = timeMs(q.value(6));
    row.prixHB = optionalDouble(q.value(7));
    if (!q.value(8).isNull())
        row.joursFeriesInclu = q.value(8).toInt();
    row.weekend = q.value(9).toString();
    row.travailMs = timeMs(q.value(10));
    row.prixH = optionalDouble(q.value(11));
    row.f = q.value(12).toString();
    row.conge = q.value(13).toString();
    row.etat = q.value(14).toString();
    calculateDailyFields(row);
    return row;
}

bool visitRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
               const std::function<void(const DailyRow&)>& visit, DailyRow (*readOne)(const QSqlQuery&),
               DbError* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!execSql(q, sql, values, error, "DailyView::forEach"))
        return false;
    while (q.next())
        visit(readOne(q));
    if (q.lastError().isValid()) {
        if (error)
            *error = {q.lastError().text(), q.lastQuery(), u"DailyView::forEach"_s};
        return false;
    }
    return true;
}

} // namespace

QString timeOfDayText(qint64 ms)
{
    ms %= MsPerDay;
    if (ms < 0)
        ms += MsPerDay;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(u"HH:mm:ss"_s);
}

void calculateDailyFields(DailyRow& row)
{
    // T_H: worked time net of break, its magnitude when negative.
    row.tHMs = std::llabs(row.travailMs - row.breakTimeMs) % MsPerDay;
    // SOMME_BR: the break amount when the whole break was recorded; an empty break length
    // reads as 00:00:00, an empty amount as 0.
    row.sommeBr = row.breakTimeMs == row.dureeBreakTimeMs ? row.prixHB.value_or(0) : 0;
    row.somme = static_cast<double>(row.tHMs) * row.prixH.value_or(0) / MsPerHour + row.sommeBr;
}

NamedSql DailyView::readSql(const SqlFilter& filter)
{
    auto narrowed = [&filter](Dialect dialect) {
        return filter.appliedTo(DailyViewSql.forDialect(dialect), dialect, u"P"_s, SqlFilter::Clause::And);
    };
    return {u"POINTAGE_P"_s, narrowed(Dialect::Firebird), narrowed(Dialect::SqlServer)};
}

bool DailyView::forEach(const std::function<void(const DailyRow&)>& visit, DbError* error,
                        const SqlFilter& filter) const
{
    return visitRows(m_db.db, readSql(filter).forDialect(m_db.dialect), filter.values(), visit, readRow,
                     error);
}

NamedSql DailyView::foldSql(const SqlFilter& filter)
{
    // The view narrowed, its order moved outside: only these columns travel and are converted.
    auto lean = [&filter](Dialect dialect) {
        QString inner =
            filter.appliedTo(DailyViewSql.forDialect(dialect), dialect, u"P"_s, SqlFilter::Clause::And);
        const qsizetype order = inner.lastIndexOf(u"\nORDER BY"_s);
        inner.truncate(order);
        return u"SELECT %1 FROM (\n%2) X\nORDER BY X.MATRICULE, CAST(X.DEBUT AS %3), X.NOM_TIMING, X.JOUR"_s
            .arg(QString::fromLatin1(FoldColumns), inner,
                 dialect == Dialect::SqlServer ? u"date"_s : u"DATE"_s);
    };
    return {u"POINTAGE_P_MOIS"_s, lean(Dialect::Firebird), lean(Dialect::SqlServer)};
}

bool DailyView::forEachFolded(const std::function<void(const DailyRow&)>& visit, DbError* error,
                              const SqlFilter& filter) const
{
    return visitRows(m_db.db, foldSql(filter).forDialect(m_db.dialect), filter.values(), visit, readFoldRow,
                     error);
}

std::optional<QList<DailyRow>> DailyView::read(DbError* error, const SqlFilter& filter) const
{
    QList<DailyRow> rows;
    if (!forEach([&rows](const DailyRow& row) { rows.append(row); }, error, filter) ||
        !annotateAnomalies(m_db, rows, error))
        return std::nullopt;
    return rows;
}

QList<NamedSql> DailyView::sqlTexts()
{
    return {NamedSql::of(u"POINTAGE_P"_s, DailyViewSql), foldSql({})};
}

} // namespace kova
