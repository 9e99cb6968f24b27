#include "attendance/CollectScope.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const char* const MarkedSql = "SELECT ID, DEBUT, FIN FROM MOIS_A_RECALCULER ORDER BY ID";
const char* const PunchBoundsSql = "SELECT MIN(TEMPS), MAX(TEMPS) FROM POINTAGE";
const char* const ClearSql = "DELETE FROM MOIS_A_RECALCULER WHERE ID = ?";
// Two texts: RDB$DATABASE vs a derived row.
const SqlText MonthHeldSql{
    "SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM POINTAGE WHERE TEMPS >= ? AND TEMPS < ?)",
    "SELECT COUNT(*) FROM (SELECT 1 AS ONE) R WHERE EXISTS (SELECT 1 FROM POINTAGE WHERE TEMPS >= ? AND "
    "TEMPS < ?)"};
const SqlText MarkSql{"INSERT INTO MOIS_A_RECALCULER (DEBUT, FIN) VALUES (?, ?) RETURNING ID",
                      "INSERT INTO dbo.MOIS_A_RECALCULER (DEBUT, FIN) OUTPUT INSERTED.ID VALUES (?, ?)"};

QDate monthStart(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate monthEnd(const QDate& day)
{
    return monthStart(day).addMonths(1).addDays(-1);
}

} // namespace

QList<StaffDays> touchedStaffDays(const QList<Punch>& added)
{
    QHash<QString, std::pair<QDate, QDate>> spans;
    for (const Punch& punch : added) {
        const QDate day = punch.moment.date();
        auto it = spans.find(punch.matricule);
        if (it == spans.end()) {
            spans.insert(punch.matricule, {day, day});
            continue;
        }
        it->first = std::min(it->first, day);
        it->second = std::max(it->second, day);
    }
    QList<StaffDays> days;
    for (auto it = spans.cbegin(); it != spans.cend(); ++it)
        days.append({it.key(), it->first, it->second});
    std::sort(days.begin(), days.end(),
              [](const StaffDays& a, const StaffDays& b) { return a.matricule < b.matricule; });
    return days;
}

std::optional<MarkedMonths> readMarkedMonths(const DbRef& db, const QList<int>& except, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, QString::fromUtf8(MarkedSql), {}, error, "readMarkedMonths"))
        return std::nullopt;
    MarkedMonths marked;
    QList<std::pair<QDate, QDate>> spans;
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (except.contains(id))
            continue;
        marked.ids << id;
        const QDate first = q.value(1).toDate();
        const QDate last = q.value(2).toDate();
        spans.append({first, last});
    }
    if (spans.isEmpty())
        return marked;
    // Only months with punches have results; an open side reaches the first or the last.
    QSqlQuery bounds(db.db);
    if (!execSql(bounds, QString::fromUtf8(PunchBoundsSql), {}, error, "readMarkedMonths") || !bounds.next())
        return std::nullopt;
    const QDate firstPunch = monthStart(fromDbDateTime(bounds.value(0)).date());
    const QDate lastPunch = monthEnd(fromDbDateTime(bounds.value(1)).date());
    if (!firstPunch.isValid() || !lastPunch.isValid())
        return marked;
    for (auto [first, last] : spans) {
        first = first.isValid() ? std::max(first, firstPunch) : firstPunch;
        last = last.isValid() ? std::min(last, lastPunch) : lastPunch;
        if (last < first)
            continue;
        for (QDate month = monthStart(first); month <= last; month = month.addMonths(1))
            marked.days.append({QString(), month, monthEnd(month)});
    }
    std::sort(marked.days.begin(), marked.days.end(),
              [](const StaffDays& a, const StaffDays& b) { return a.first < b.first; });
    marked.days.erase(std::unique(marked.days.begin(), marked.days.end(),
                                  [](const StaffDays& a, const StaffDays& b) { return a.first == b.first; }),
                      marked.days.end());
    return marked;
}

bool clearMarkedMonths(const DbRef& db, const QList<int>& ids, DbError* error)
{
    QSqlQuery q(db.db);
    for (int id : ids)
        if (!execSql(q, QString::fromUtf8(ClearSql), {id}, error, "clearMarkedMonths"))
            return false;
    return true;
}

std::optional<QList<int>> markDays(const DbRef& db, const QList<StaffDays>& days, DbError* error)
{
    QList<int> ids;
    QSqlQuery q(db.db);
    for (const StaffDays& range : days) {
        if (!execSql(q, MarkSql.forDialect(db.dialect), {range.first, range.last}, error, "markDays") ||
            !q.next())
            return std::nullopt;
        ids << q.value(0).toInt();
    }
    return ids;
}

QList<std::pair<QString, QString>> collectScopeSqlServerTexts()
{
    return {{u"CollectScope marked"_s, QString::fromUtf8(MarkedSql)},
            {u"CollectScope bounds"_s, QString::fromUtf8(PunchBoundsSql)},
            {u"CollectScope clear"_s, QString::fromUtf8(ClearSql)},
            {u"CollectScope mark"_s, MarkSql.forDialect(Dialect::SqlServer)},
            {u"CollectScope month held"_s, MonthHeldSql.forDialect(Dialect::SqlServer)}};
}

QList<std::pair<int, int>> monthsOf(const QList<Punch>& punches)
{
    QList<std::pair<int, int>> months;
    for (const Punch& punch : punches)
        months.append({punch.moment.date().year(), punch.moment.date().month()});
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    return months;
}

std::optional<QList<std::pair<int, int>>>
monthsHoldingPunches(const DbRef& db, const QList<std::pair<int, int>>& months, DbError* error)
{
    QList<std::pair<int, int>> held;
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    for (const auto& [year, month] : months) {
        const QDateTime first(QDate(year, month, 1), QTime(0, 0), Qt::UTC);
        if (!execSql(q, MonthHeldSql.forDialect(db.dialect),
                     {toDbDateTime(first), toDbDateTime(first.addMonths(1))}, error,
                     "monthsHoldingPunches") ||
            !q.next())
            return std::nullopt;
        if (q.value(0).toInt() > 0)
            held.append({year, month});
    }
    return held;
}

QList<StaffDays> newMonths(const QList<std::pair<int, int>>& before, const QList<std::pair<int, int>>& after)
{
    QList<StaffDays> days;
    for (const auto& [year, month] : after)
        if (!before.contains(std::pair{year, month})) {
            const QDate first(year, month, 1);
            days.append({QString(), first, monthEnd(first)});
        }
    return days;
}

int scopeDays(const QList<StaffDays>& days)
{
    qint64 total = 0;
    for (const StaffDays& range : days)
        total += range.first.daysTo(range.last) + 1;
    return int(total);
}

} // namespace kova
