#include "schedules/IslamicCalendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace kova::holidays {

namespace {

constexpr int Ramadan = 9;
constexpr int Shawwal = 10;

std::unique_ptr<icu::Calendar> umalqura()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::getGMT()->clone(), icu::Locale("fr@calendar=islamic-umalqura"), status));
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

QDate islamicToGregorian(int hijriYear, int month, int day)
{
    const auto calendar = umalqura();
    if (!calendar || month < 1 || month > 12 || day < 1)
        return {};
    calendar->setLenient(false);
    calendar->clear();
    calendar->set(UCAL_ERA, 0);
    calendar->set(UCAL_YEAR, hijriYear);
    calendar->set(UCAL_MONTH, month - 1);
    calendar->set(UCAL_DATE, day);
    UErrorCode status = U_ZERO_ERROR;
    const UDate instant = calendar->getTime(status);
    if (U_FAILURE(status))
        return {};
    icu::GregorianCalendar gregorian(icu::TimeZone::getGMT()->clone(), status);
    gregorian.setTime(instant, status);
    const int y = gregorian.get(UCAL_YEAR, status);
    const int m = gregorian.get(UCAL_MONTH, status) + 1;
    const int d = gregorian.get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return {};
    return QDate(y, m, d);
}

int hijriYearStartingIn(int gregorianYear)
{
    // Islamic years are about 354 days long: 1 Moharram 1448 fell in June 2026.
    int hijri = (gregorianYear - 622) * 33 / 32;
    for (int guess = hijri - 2; guess <= hijri + 2; ++guess) {
        const QDate start = islamicToGregorian(guess, 1, 1);
        if (start.isValid() && start.year() == gregorianYear)
            return guess;
    }
    return hijri;
}

DayRange ramadanOf(int gregorianYear)
{
    for (int hijri = hijriYearStartingIn(gregorianYear) - 1; hijri <= hijriYearStartingIn(gregorianYear) + 1;
         ++hijri) {
        const QDate first = islamicToGregorian(hijri, Ramadan, 1);
        if (first.isValid() && first.year() == gregorianYear)
            return {first, islamicToGregorian(hijri, Shawwal, 1).addDays(-1)};
    }
    return {};
}

} // namespace kova::holidays
