#pragma once

#include <QDate>

namespace kova::holidays {

// The Gregorian day of a day of the Islamic calendar, from ICU's Umm al-Qura calendar
// (the tabulated astronomical one: the sighting in the Maghreb falls on its day or the
// next, where the arithmetical "civil" calendar drifts by up to two days). Invalid
// outside ICU's range or for a day that month does not have.
QDate islamicToGregorian(int hijriYear, int month, int day);

// The Islamic year that starts in `gregorianYear` (Awal Moharram falls in it).
int hijriYearStartingIn(int gregorianYear);

// The days of Ramadan whose first day falls in `gregorianYear`.
struct DayRange
{
    QDate first;
    QDate last;
};
DayRange ramadanOf(int gregorianYear);

} // namespace kova::holidays
