#include "attendance/DailyComputation.h"
#include "attendance/ScopeReach.h"

#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const SqlText DeleteStaffDaysSql{
    "DELETE FROM POINTAGE_P WHERE MATRICULE = :MATRICULE AND JOUR >= :PREMIER AND JOUR <= :DERNIER"};
const SqlText DeleteDaysSql{"DELETE FROM POINTAGE_P WHERE JOUR >= :PREMIER AND JOUR <= :DERNIER"};
const SqlText DeleteDaySql{"DELETE FROM POINTAGE_P WHERE JOUR = :JOUR"};

// TRANSFERT with its staff-days (the DAYS step) narrowed to one staff member's days, or
// to days of everyone; the rest of the statement, its windows included, is unchanged.
std::optional<QString> narrowedTransfer(Dialect dialect, bool oneStaff)
{
    QString sql;
    for (const NamedSql& text : DailyComputation::sqlTexts())
        if (text.name == u"TRANSFERT")
            sql = text.forDialect(dialect);
    const qsizetype start = sql.indexOf(u"DAYS AS ("_s);
    if (start < 0)
        return std::nullopt;
    int depth = 0;
    qsizetype close = -1;
    for (qsizetype i = start + 8; i < sql.size() && close < 0; ++i) {
        if (sql[i] == u'(')
            ++depth;
        else if (sql[i] == u')' && --depth == 0)
            close = i;
    }
    if (close < 0)
        return std::nullopt;
    // The condition goes before the step's grouping, if it has one: whole days are kept
    // or left out, so a kept day's punches are all there.
    const qsizetype group = sql.mid(start, close - start).indexOf(u"\n  GROUP BY "_s);
    const qsizetype at = group < 0 ? close : start + group;
    const QString body = sql.mid(start, at - start);
    QString condition = u"P.TEMPS >= :SCOPE_DEBUT AND P.TEMPS < :SCOPE_FIN"_s;
    if (oneStaff)
        condition = u"P.MATRICULE = :SCOPE_MATRICULE AND "_s + condition;
    const QString joined = body.contains(u"\n  WHERE "_s) ? u"\n    AND "_s : u"\n  WHERE "_s;
    return sql.insert(at, joined + condition);
}

QDateTime midnightOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

int fail(const QSqlQuery& q, const QString& sql, DbError* error)
{
    if (error)
        *error = {q.lastError().text(), sql.left(400), u"DailyComputation::runScope"_s};
    return -1;
}

} // namespace

int DailyComputation::runScope(const QStringList& schedules, const RecomputedDays& days, DbError* error,
                               const Progress& progress)
{
    const QList<StaffDays>& ranges = days.days.days;
    if (ranges.isEmpty())
        return 0;
    const auto staffText = narrowedTransfer(m_db.dialect, true);
    const auto allText = narrowedTransfer(m_db.dialect, false);
    if (!staffText || !allText) {
        if (error)
            *error = {u"Le calcul des jours choisis ne trouve pas l'étape DAYS de TRANSFERT."_s,
                      {},
                      u"DailyComputation::runScope"_s};
        return -1;
    }
    QSqlQuery deleteStaff(m_db.db);
    QSqlQuery deleteAll(m_db.db);
    if (!deleteStaff.prepare(DeleteStaffDaysSql.forDialect(m_db.dialect)))
        return fail(deleteStaff, DeleteStaffDaysSql.forDialect(m_db.dialect), error);
    if (!deleteAll.prepare(DeleteDaysSql.forDialect(m_db.dialect)))
        return fail(deleteAll, DeleteDaysSql.forDialect(m_db.dialect), error);
    // Prepared once per schedule and kind, when first needed.
    std::map<std::pair<QString, bool>, std::unique_ptr<QSqlQuery>> transfers;
    auto transferOf = [&](const QString& schedule, bool oneStaff) -> QSqlQuery* {
        auto& slot = transfers[{schedule, oneStaff}];
        if (!slot) {
            slot = std::make_unique<QSqlQuery>(m_db.db);
            if (!slot->prepare(oneStaff ? *staffText : *allText)) {
                fail(*slot, oneStaff ? *staffText : *allText, error);
                return nullptr;
            }
        }
        return slot.get();
    };

    // Each range in turn: deleted, then made again; a later range that overlaps it
    // deletes and makes again what they share, so no row is made twice.
    const int total = static_cast<int>(ranges.size());
    if (progress)
        progress(0, total);
    int made = 0;
    for (int i = 0; i < total; ++i) {
        const StaffDays& r = ranges.at(i);
        const bool oneStaff = !r.matricule.isEmpty();
        QSqlQuery& del = oneStaff ? deleteStaff : deleteAll;
        int c = 0;
        if (oneStaff)
            del.bindValue(c++, r.matricule);
        del.bindValue(c++, r.first);
        del.bindValue(c++, r.last);
        if (!del.exec())
            return fail(del, del.lastQuery(), error);
        for (const QString& schedule : schedules) {
            QSqlQuery* q = transferOf(schedule, oneStaff);
            if (!q)
                return -1;
            c = 0;
            q->bindValue(c++, schedule);
            if (oneStaff)
                q->bindValue(c++, r.matricule);
            q->bindValue(c++, toDbDateTime(midnightOf(r.first)));
            q->bindValue(c++, toDbDateTime(midnightOf(r.last.addDays(1))));
            if (!q->exec())
                return fail(*q, oneStaff ? *staffText : *allText, error);
            made += qMax(0, q->numRowsAffected());
        }
        if (progress)
            progress(i + 1, total);
    }

    // Reach days keep no daily row, whoever's they were.
    QSqlQuery drop(m_db.db);
    for (const QDate& day : days.reachDays) {
        if (!execSql(drop, DeleteDaySql.forDialect(m_db.dialect), {day}, error, "DailyComputation::runScope"))
            return -1;
        made -= qMax(0, drop.numRowsAffected());
    }
    return made;
}

QList<NamedSql> DailyComputation::scopeSqlTexts()
{
    auto both = [](bool oneStaff) {
        return NamedSql{oneStaff ? u"TRANSFERT_MATRICULE_JOURS"_s : u"TRANSFERT_JOURS"_s,
                        narrowedTransfer(Dialect::Firebird, oneStaff).value_or(QString()),
                        narrowedTransfer(Dialect::SqlServer, oneStaff).value_or(QString())};
    };
    return {both(true), both(false), NamedSql::of(u"DEL_POINTAGE_P_MATRICULE_JOURS"_s, DeleteStaffDaysSql),
            NamedSql::of(u"DEL_POINTAGE_P_JOURS"_s, DeleteDaysSql),
            NamedSql::of(u"DEL_POINTAGE_P_JOUR"_s, DeleteDaySql)};
}

} // namespace kova
