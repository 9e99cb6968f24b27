#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/ComputeScope.h"

#include <QDate>
#include <QList>

#include <optional>

namespace kova {

// The staff-days whose daily rows an incremental recomputation makes again, so that they
// equal a full rebuild's: each range from two days before (a day's windows reach up to
// the midnight that ends the next day, so a punch at midnight counts two days back) to
// the day after, merged per staff member. A day of those that holds no daily row yet (it
// may have been a reach day, whose rows are dropped for everyone) or that is a reach day
// now is made again for every staff member. Read before the daily rows are deleted.
struct RecomputedDays
{
    ComputeScope days;
    QList<QDate> reachDays; // among them, ascending: they keep no daily row
};
std::optional<RecomputedDays> recomputedDays(const AttendanceDb& db, const ComputeScope& scope,
                                             DbError* error);

// The reach days among `days` (any staff member's), ascending.
std::optional<QList<QDate>> reachDaysWithin(const AttendanceDb& db, const ComputeScope& days, DbError* error);

// The months ("yyyy-MM") from the month of `first` to that of `last`.
QStringList monthsOf(const QDate& first, const QDate& last);

QList<NamedSql> scopeReachSqlTexts();

} // namespace kova
