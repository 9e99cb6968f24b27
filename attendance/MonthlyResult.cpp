#include "attendance/MonthlyResult.h"

#include "attendance/ScopeReach.h"

#include <QMap>
#include <QSet>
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

// Rows per statement: Firebird 3 takes texts and messages up to 64 KB, and a row's 108
// parameters take about 4 KB of each; SQL Server takes at most 2100 parameters.
int insertBatchRows(Dialect dialect)
{
    return dialect == Dialect::SqlServer ? 19 : 12;
}

// The type of each parameter of a row, in the order of resultColumns().
QStringList parameterTypes()
{
    QStringList types{u"VARCHAR(20)"_s, u"VARCHAR(9)"_s, u"VARCHAR(100)"_s};
    for (int i = 0; i < 31; ++i)
        types << u"VARCHAR(10)"_s;
    for (int i = 0; i < 7; ++i)
        types << u"INTEGER"_s;
    for (int i = 0; i < 3; ++i)
        types << u"DOUBLE PRECISION"_s;
    types << u"INTEGER"_s;
    for (int i = 0; i < 31; ++i)
        types << u"VARCHAR(10)"_s;
    for (int i = 0; i < 32; ++i)
        types << u"DOUBLE PRECISION"_s;
    return types;
}

// `rows` rows in one statement: one EXECUTE BLOCK on Firebird, a multi-row INSERT on SQL Server.
QString insertBatchSql(Dialect dialect, int rows)
{
    const QString head = u"INSERT INTO RESULT (%1) VALUES "_s.arg(resultColumns());
    QStringList marks;
    for (int i = 0; i < ResultColumnCount; ++i)
        marks << u"?"_s;
    const QString oneRow = u"(%1)"_s.arg(marks.join(u", "_s));
    if (dialect == Dialect::SqlServer) {
        QStringList values;
        for (int r = 0; r < rows; ++r)
            values << oneRow;
        return head + values.join(u", "_s);
    }
    const QStringList types = parameterTypes();
    QStringList declared;
    QString body;
    for (int r = 0; r < rows; ++r) {
        QStringList names;
        for (int c = 0; c < ResultColumnCount; ++c) {
            const QString name = u"V%1"_s.arg(r * ResultColumnCount + c);
            declared << u"%1 %2 = ?"_s.arg(name, types.at(c));
            names << u":"_s + name;
        }
        body += u" %1(%2);"_s.arg(head, names.join(u", "_s));
    }
    return u"EXECUTE BLOCK (%1) AS BEGIN%2 END"_s.arg(declared.join(u", "_s), body);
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

QList<NamedSql> insertNamedSql()
{
    return {
        {u"RESULT_INSERT_1"_s, insertBatchSql(Dialect::Firebird, 1), insertBatchSql(Dialect::SqlServer, 1)},
        {u"RESULT_INSERT"_s, insertBatchSql(Dialect::Firebird, insertBatchRows(Dialect::Firebird)),
         insertBatchSql(Dialect::SqlServer, insertBatchRows(Dialect::SqlServer))}};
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

void bindRow(QSqlQuery& q, int c, const MonthlyRow& row)
{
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
    // The full batch is prepared once; the shorter last one, when there is one, once too.
    const int perBatch = insertBatchRows(m_db.dialect);
    const int total = static_cast<int>(rows.size());
    const int lastCount = total % perBatch;
    QSqlQuery full(m_db.db);
    QSqlQuery last(m_db.db);
    auto prepare = [&](QSqlQuery& q, int count) {
        const QString sql = insertBatchSql(m_db.dialect, count);
        if (q.prepare(sql))
            return true;
        if (error)
            *error = {q.lastError().text(), sql.left(200), u"MonthlyResult::write"_s};
        return false;
    };
    if ((total >= perBatch && !prepare(full, perBatch)) || (lastCount > 0 && !prepare(last, lastCount)))
        return false;
    for (int done = 0; done < total;) {
        const int count = qMin(perBatch, total - done);
        QSqlQuery& q = count == perBatch ? full : last;
        for (int i = 0; i < count; ++i)
            bindRow(q, i * ResultColumnCount, rows.at(done + i));
        if (!q.exec()) {
            if (error)
                *error = {q.lastError().text(), q.lastQuery().left(200), u"MonthlyResult::write"_s};
            return false;
        }
        done += count;
        if (progress)
            progress(done, total);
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
    const bool read = DailyView(m_db).forEachFolded(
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

int MonthlyResult::rebuildScope(const ComputeScope& days, DbError* error, const Progress& progress)
{
    // Months of everyone, then months per staff member (less those of everyone); staff
    // members with the same months go together, a few hundred per statement.
    QSet<QString> everyone;
    QMap<QString, QSet<QString>> perStaff;
    for (const StaffDays& r : days.days) {
        if (!r.first.isValid() || !r.last.isValid() || r.last < r.first)
            continue;
        const QStringList months = monthsOf(r.first, r.last);
        if (r.matricule.isEmpty())
            everyone.unite(QSet<QString>(months.cbegin(), months.cend()));
        else
            perStaff[r.matricule].unite(QSet<QString>(months.cbegin(), months.cend()));
    }
    auto sorted = [](const QSet<QString>& set) {
        QStringList list(set.cbegin(), set.cend());
        list.sort();
        return list;
    };
    QList<SqlFilter> groups;
    if (!everyone.isEmpty())
        groups << SqlFilter().add(u"MOIS"_s, sorted(everyone));
    QMap<QStringList, QStringList> staffByMonths;
    for (auto it = perStaff.cbegin(); it != perStaff.cend(); ++it) {
        const QStringList months = sorted(it.value() - everyone);
        if (!months.isEmpty())
            staffByMonths[months] << it.key();
    }
    constexpr int StaffPerStatement = 200;
    for (auto it = staffByMonths.cbegin(); it != staffByMonths.cend(); ++it)
        for (qsizetype i = 0; i < it.value().size(); i += StaffPerStatement)
            groups << SqlFilter()
                          .add(u"MATRICULE"_s, it.value().mid(i, StaffPerStatement))
                          .add(u"MOIS"_s, it.key());

    const int total = static_cast<int>(groups.size());
    if (progress)
        progress(0, total);
    int written = 0;
    for (int i = 0; i < total; ++i) {
        const SqlFilter& filter = groups.at(i);
        QSqlQuery q(m_db.db);
        const QString del = filter.appliedTo(DeleteResultSql.forDialect(m_db.dialect), m_db.dialect,
                                             u"RESULT"_s, SqlFilter::Clause::Where);
        if (!execSql(q, del, filter.values(), error, "MonthlyResult::rebuildScope"))
            return -1;
        MonthlyBuilder builder;
        if (!DailyView(m_db).forEachFolded([&builder](const DailyRow& daily) { builder.add(daily); }, error,
                                           filter))
            return -1;
        const QList<MonthlyRow> rows = builder.takeRows();
        if (!write(rows, error))
            return -1;
        written += static_cast<int>(rows.size());
        if (progress)
            progress(i + 1, total);
    }
    return written;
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
    return QList<NamedSql>{NamedSql::of(u"Del_RESULT"_s, DeleteResultSql),
                           NamedSql::of(u"POINTAGE_P_COUNT"_s, CountDailySql), resultSql()} +
           insertNamedSql();
}

} // namespace kova
