#pragma once

#include "AttendanceSql.h"
#include "DownloadRange.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>

namespace kova {

// How far a range of days reaches past its last day. The daily step pairs the punches of
// a day with the nearest ones up to the midnight that ends the next day (a night window
// and its departure window end there), so a range keeps, besides the punches of its own
// days, those of the day after up to and including that midnight. The last day is then
// computed as it is once the next days are stored too.
QDateTime rangeReach(const QDate& last);
// Whether a download or an import of `range` keeps a punch at `moment`.
bool keptByRange(const DayRange& range, const QDateTime& moment);

// A month that holds real punches (placeholders aside). A tail month holds nothing but
// the reach of the month before: all its punches lie up to the midnight that ends its
// first day, and the month before holds punches.
struct HeldMonth
{
    QDate first; // the month's first day
    bool tail = false;
};

// The months holding real punches, ascending.
std::optional<QList<HeldMonth>> heldMonths(const AttendanceDb& db, DbError* error);

// The days the placeholder fill covers: every day of a month held by punches of its own,
// only the first day of a tail month (the one the month before reaches).
std::optional<QList<DayRange>> placeholderSpans(const AttendanceDb& db, DbError* error);

// Deletes the daily rows of the tail months: those days show once they are downloaded
// themselves. Returns the rows deleted, or -1 on failure.
int dropTailMonthRows(const AttendanceDb& db, DbError* error);

QList<NamedSql> rangeReachSqlTexts();

} // namespace kova
