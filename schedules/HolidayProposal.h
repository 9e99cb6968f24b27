#pragma once

#include "data/Sql.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kova::holidays {

enum class Country
{
    Algeria,
    Morocco,
    Tunisia
};

// "DZ", "MA", "TN" (any case); nothing for another code.
std::optional<Country> countryOfCode(const QString& code);
QString countryCode(Country country);
QString countryName(Country country); // "Algérie"

// One proposed holiday. An Islamic one is `estimated`: its official day follows the
// moon sighting and may come a day later (or earlier).
struct ProposedHoliday
{
    QDate date;
    QString name;
    bool estimated = false;
    // "YYYY-MM-DD name fixe|estimée", as kova-batch prints it.
    QString line() const;
};

// The country's public holidays of `year`, by date: the fixed civil ones in force that
// year and the Islamic ones from the Islamic calendar, one entry per holiday (two may
// fall on one day).
QList<ProposedHoliday> proposeHolidays(Country country, int year);

// What storing a proposal did.
struct HolidayApply
{
    int added = 0;
    QList<QDate> kept; // days that already held a holiday, left as they were
};

// Stores the proposal in JOURS_FERIES in one transaction, one row per day (two holidays of
// one day share it, "A / B"): each day without a holiday gets its row; a day that has one
// keeps it (its name may be the company's own).
std::optional<HolidayApply> applyHolidays(const DbRef& db, const QList<ProposedHoliday>& holidays,
                                          DbError* error);

// The SQL Server statements of the proposals and the Ramadan lines, by name, for the syntax check.
QList<std::pair<QString, QString>> holidaySqlServerTexts();

} // namespace kova::holidays
