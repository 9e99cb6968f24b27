#pragma once

#include <QDate>
#include <QString>

namespace kova {

class Platform;

// The first and last day of a download from the time clocks.
struct DayRange
{
    QDate first;
    QDate last;
};

// The first day of the month of `today` up to `today`.
DayRange currentMonthRange(const QDate& today);

// The range last set on this workstation, kept in its registry (the current user's
// hive, not the program's user), so that the attendance screen reopens on it after a
// tab closed, a change of user, another database or a restart. Without a kept range,
// or with a damaged one, the current month up to today.
DayRange loadDownloadRange(Platform& platform, const QDate& today);
bool saveDownloadRange(Platform& platform, const DayRange& range);

// Days before today past which the end of a range asks for confirmation.
constexpr int OldRangeDays = 62;

// The question asked before downloading a range that ends more than OldRangeDays
// before today or begins after today, naming the range; empty for any other range.
QString unusualRangeQuestion(const DayRange& range, const QDate& today);

} // namespace kova
