#include "attendance/CollectScope.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const char* const MarkedSql = "SELECT ID, DEBUT, FIN FROM MOIS_A_RECALCULER ORDER BY ID";
const char* const PunchBoundsSql = "SELECT MIN(TEMPS), MAX(TEMPS) FROM POINTAGE";
const char* const ClearSql = "DELETE FROM MOIS_A_RECALCULER WHERE ID <= ?";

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

std::optional<MarkedMonths> readMarkedMonths(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, QString::fromUtf8(MarkedSql), {}, error, "readMarkedMonths"))
        return std::nullopt;
    MarkedMonths marked;
    QList<std::pair<QDate, QDate>> spans;
    while (q.next()) {
        marked.lastId = std::max(marked.lastId, q.value(0).toInt());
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

bool clearMarkedMonths(const DbRef& db, int lastId, DbError* error)
{
    if (lastId <= 0)
        return true;
    QSqlQuery q(db.db);
    return execSql(q, QString::fromUtf8(ClearSql), {lastId}, error, "clearMarkedMonths");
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
