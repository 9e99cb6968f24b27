#include "attendance/MonthlyResult.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const SqlText DeleteResultSql{"DELETE FROM RESULT"};

const SqlText CountDailySql{"SELECT COUNT(*) AS N FROM POINTAGE_P"};

// The columns of RESULT in the order of the creation script.
QString resultColumns(const QString& table = {})
{
    const QString t = table.isEmpty() ? QString() : table + QLatin1Char('.');
    return u"%1MATRICULE, %1MOIS, %1NOM_TIMING, %2, %1P, %1R, %1A, %1T_M, %1W, %1C, %1F, "
           "%1PRIX_H, %1T_H, %1PAYE, %1JOURS_FERIES_INCLU, %3, %1RETARD, %4"_s.arg(
               t, dayColumnList(u"J_"_s, table), dayColumnList(u"R_"_s, table),
               dayColumnList(u"Prix_H_J_"_s, table));
}

constexpr int ResultColumnCount = 3 + 31 + 7 + 4 + 31 + 1 + 31;

QString insertSql()
{
    QStringList marks;
    for (int i = 0; i < ResultColumnCount; ++i)
        marks << u"?"_s;
    return u"INSERT INTO RESULT (%1) VALUES (%2)"_s.arg(resultColumns(), marks.join(u", "));
}

// RESULT_SQL: the monthly rows of staff members with their name, place, state, device
// and the schedule's weekend days, wrapped so that a condition on any column can follow.
NamedSql resultSql()
{
    const QString inner = u"SELECT %1,\n"
                          "  %2 AS NOM_PRENOM,\n"
                          "  E.ETABLISSEMENT,\n"
                          "  E.DEPARTEMENT,\n"
                          "  CAST(CASE WHEN E.BLOQUE = 0 THEN 'ACTIVE' ELSE 'BLOQUE' END AS %3) AS BLOQUE,\n"
                          "  E.N_POINTEUS,\n"
                          "  T.WEEKDAY1\n"
                          "FROM RESULT A\n"
                          "JOIN EFFECTIF E ON E.MATRICULE = A.MATRICULE\n"
                          "LEFT JOIN TIMING T ON T.NOM_TIMING = A.NOM_TIMING"_s;
    const QString outer = u"SELECT X.* FROM (\n%1) X\nORDER BY X.MOIS, X.MATRICULE, X.NOM_TIMING"_s;
    const QString columns = resultColumns(u"A"_s);
    return {u"RESULT_SQL"_s,
            outer.arg(inner.arg(columns, u"COALESCE(E.NOM, '') || ' ' || COALESCE(E.PRENOM, '')"_s,
                                u"VARCHAR(6)"_s)),
            outer.arg(inner.arg(columns, u"COALESCE(E.NOM, '') + ' ' + COALESCE(E.PRENOM, '')"_s,
                                u"nvarchar(6)"_s))};
}

NamedSql insertNamedSql()
{
    return {u"RESULT_INSERT"_s, insertSql(), insertSql()};
}

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant doubleOrNull(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant intOrNull(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

std::optional<double> optionalDouble(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

MonthlyRow readMonthly(const QSqlQuery& q)
{
    MonthlyRow row;
    int c = 0;
    row.matricule = q.value(c++).toString();
    row.mois = q.value(c++).toString();
    row.nomTiming = q.value(c++).toString();
    for (QString& code : row.dayCodes)
        code = q.value(c++).toString();
    row.P = q.value(c++).toInt();
    row.R = q.value(c++).toInt();
    row.A = q.value(c++).toInt();
    row.T_M = q.value(c++).toInt();
    row.W = q.value(c++).toInt();
    row.C = q.value(c++).toInt();
    row.F = q.value(c++).toInt();
    row.PRIX_H = optionalDouble(q.value(c++));
    row.T_H = optionalDouble(q.value(c++));
    row.PAYE = optionalDouble(q.value(c++));
    if (!q.value(c).isNull())
        row.JOURS_FERIES_INCLU = q.value(c).toInt();
    ++c;
    for (QString& code : row.stateCodes)
        code = q.value(c++).toString();
    row.RETARD = optionalDouble(q.value(c++));
    for (auto& rate : row.dayRates)
        rate = optionalDouble(q.value(c++));
    return row;
}

} // namespace

bool MonthlyResult::deleteAll(DbError* error)
{
    QSqlQuery q(m_db.db);
    return execSql(q, DeleteResultSql.forDialect(m_db.dialect), {}, error, "MonthlyResult::deleteAll");
}

bool MonthlyResult::write(const QList<MonthlyRow>& rows, DbError* error, const Progress& progress)
{
    const QString sql = insertSql();
    QSqlQuery q(m_db.db);
    auto fail = [&] {
        if (error)
            *error = {q.lastError().text(), sql, u"MonthlyResult::write"_s};
        return false;
    };
    if (!q.prepare(sql))
        return fail();
    const int total = static_cast<int>(rows.size());
    for (int i = 0; i < total; ++i) {
        const MonthlyRow& row = rows.at(i);
        int c = 0;
        q.bindValue(c++, row.matricule);
        q.bindValue(c++, row.mois);
        q.bindValue(c++, row.nomTiming);
        for (const QString& code : row.dayCodes)
            q.bindValue(c++, textOrNull(code));
        for (int counter : {row.P, row.R, row.A, row.T_M, row.W, row.C, row.F})
            q.bindValue(c++, counter);
        q.bindValue(c++, doubleOrNull(row.PRIX_H));
        q.bindValue(c++, doubleOrNull(row.T_H));
        q.bindValue(c++, doubleOrNull(row.PAYE));
        q.bindValue(c++, intOrNull(row.JOURS_FERIES_INCLU));
        for (const QString& code : row.stateCodes)
            q.bindValue(c++, textOrNull(code));
        q.bindValue(c++, doubleOrNull(row.RETARD));
        for (const auto& rate : row.dayRates)
            q.bindValue(c++, doubleOrNull(rate));
        if (!q.exec())
            return fail();
        if (progress && (i % 256 == 255 || i + 1 == total))
            progress(i + 1, total);
    }
    return true;
}

int MonthlyResult::rebuild(DbError* error, const Progress& progress)
{
    if (!deleteAll(error))
        return -1;
    int total = 0;
    if (progress) {
        QSqlQuery count(m_db.db);
        if (!execSql(count, CountDailySql.forDialect(m_db.dialect), {}, error, "MonthlyResult::rebuild"))
            return -1;
        total = count.next() ? count.value(0).toInt() : 0;
        progress(0, total);
    }
    MonthlyBuilder builder;
    int done = 0;
    const bool read = DailyView(m_db).forEach(
        [&](const DailyRow& daily) {
            builder.add(daily);
            if (progress && ++done % 1024 == 0)
                progress(qMin(done, total), total);
        },
        error);
    if (!read)
        return -1;
    const QList<MonthlyRow> rows = builder.takeRows();
    if (!write(rows, error))
        return -1;
    if (progress)
        progress(total, total);
    return static_cast<int>(rows.size());
}

NamedSql MonthlyResult::readSql(const SqlFilter& filter)
{
    const NamedSql sql = resultSql();
    if (filter.isEmpty())
        return sql;
    auto narrowed = [&filter](const QString& text, Dialect dialect) {
        return filter.appliedTo(text, dialect, u"X"_s, SqlFilter::Clause::Where);
    };
    return {sql.name, narrowed(sql.firebird, Dialect::Firebird), narrowed(sql.sqlServer, Dialect::SqlServer)};
}

std::optional<QList<MonthlyResultRow>> MonthlyResult::read(DbError* error, const SqlFilter& filter) const
{
    const QString sql = readSql(filter).forDialect(m_db.dialect);
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (!execSql(q, sql, filter.values(), error, "MonthlyResult::read"))
        return std::nullopt;
    QList<MonthlyResultRow> rows;
    while (q.next()) {
        MonthlyResultRow row;
        row.result = readMonthly(q);
        int c = ResultColumnCount;
        row.nomPrenom = q.value(c++).toString();
        row.etablissement = q.value(c++).toString();
        row.departement = q.value(c++).toString();
        row.bloque = q.value(c++).toString();
        row.nPointeus = q.value(c++).toString();
        row.weekday1 = q.value(c++).toString();
        row.display = monthlyDisplay(row.result);
        rows.append(row);
    }
    return rows;
}

QList<NamedSql> MonthlyResult::sqlTexts()
{
    return {NamedSql::of(u"Del_RESULT"_s, DeleteResultSql),
            NamedSql::of(u"POINTAGE_P_COUNT"_s, CountDailySql), insertNamedSql(), resultSql()};
}

} // namespace kova
