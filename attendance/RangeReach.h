#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/DownloadRange.h"
#include "devices/Punch.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>

namespace kova {

using namespace Qt::StringLiterals;

// How far a range of days reaches past its last day. The daily step pairs the punches of
// a day with the nearest ones up to the midnight that ends the next day (a night window
// and its departure window end there), so a range keeps, besides the punches of its own
// days, those of the day after up to and including that midnight. The last day is then
// computed as it is once the next days are stored too.
QDateTime rangeReach(const QDate& last);
// Whether a download or an import of `range` keeps a punch at `moment`.
bool keptByRange(const DayRange& range, const QDateTime& moment);

// The state letter of a punch kept only for the night of the range's last day. A day
// whose punches (placeholders aside) all carry it is a reach day: it gets placeholders
// (those the last night is paired with) but no daily row of its own, until a download
// or an import of that day turns its punches into ordinary ones.
inline const QString ReachState = u"S"_s;

// Before a download or an import of `range` stores its punches: the reach punches that
// lie within its own days take the state letter of that source ("" for a clock).
bool promoteReachPunches(const DbRef& db, const DayRange& range, const QString& state, DbError* error);
// After it stored `punches` with `state`: those past the range's last day take ReachState.
bool markReachPunches(const DbRef& db, const DayRange& range, const QList<Punch>& punches,
                      const QString& state, DbError* error);

// The days the placeholder fill covers: every day of every month that holds ordinary
// punches, and each reach day.
std::optional<QList<DayRange>> placeholderSpans(const AttendanceDb& db, DbError* error);
// Deletes the daily rows of the reach days. Returns the rows deleted, or -1 on failure.
int dropReachDayRows(const AttendanceDb& db, DbError* error);

QList<NamedSql> rangeReachSqlTexts();

} // namespace kova
