#include "schedules/HolidayProposal.h"

#include "schedules/IslamicCalendar.h"
#include "schedules/RamadanPeriod.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kova::holidays {

namespace {

// A civil holiday on a fixed day, in force from `since` to `until` (inclusive, 0 = open).
struct FixedHoliday
{
    int month;
    int day;
    const char* name;
    int since = 0;
    int until = 0;
};

// A feast on a day of the Islamic calendar, `days` long.
struct IslamicHoliday
{
    int month;
    int day;
    int days;
    const char* name;
};

// The sources of each list are named in the README.
const QList<FixedHoliday> AlgeriaFixed{
    {1, 1, "Jour de l'An"},
    {1, 12, "Yennayer (Nouvel An amazigh)", 2018},
    {5, 1, "Fête du Travail"},
    {7, 5, "Fête de l'Indépendance"},
    {11, 1, "Anniversaire du déclenchement de la Révolution"},
};
const QList<IslamicHoliday> AlgeriaIslamic{
    {1, 1, 1, "Awal Moharram"}, {1, 10, 1, "Achoura"},      {3, 12, 1, "El Mawlid Ennabaoui"},
    {10, 1, 3, "Aïd el-Fitr"},  {12, 10, 3, "Aïd el-Adha"},
};

const QList<FixedHoliday> MoroccoFixed{
    {1, 1, "Nouvel An"},
    {1, 11, "Manifeste de l'Indépendance"},
    {1, 14, "Nouvel An amazigh", 2024},
    {5, 1, "Fête du Travail"},
    {7, 30, "Fête du Trône"},
    {8, 14, "Allégeance de Oued Eddahab"},
    {8, 20, "Révolution du Roi et du Peuple"},
    {8, 21, "Fête de la Jeunesse"},
    {10, 31, "Fête de l'Unité", 2026},
    {11, 6, "Marche Verte"},
    {11, 18, "Fête de l'Indépendance"},
};
const QList<IslamicHoliday> MoroccoIslamic{
    {1, 1, 1, "1er Moharram"},
    {3, 12, 2, "Aïd al-Mawlid"},
    {10, 1, 2, "Aïd al-Fitr"},
    {12, 10, 2, "Aïd al-Adha"},
};

const QList<FixedHoliday> TunisiaFixed{
    {1, 1, "Jour de l'An"},
    {1, 14, "Fête de la Révolution et de la Jeunesse", 2011, 2021},
    {3, 20, "Fête de l'Indépendance"},
    {4, 9, "Journée des Martyrs"},
    {5, 1, "Fête du Travail"},
    {7, 25, "Fête de la République"},
    {8, 13, "Fête de la Femme"},
    {10, 15, "Fête de l'Évacuation"},
    {12, 17, "Fête de la Révolution", 2021},
};
const QList<IslamicHoliday> TunisiaIslamic{
    {1, 1, 1, "Ras El Am El Hejri"},
    {3, 12, 1, "Mouled"},
    {10, 1, 2, "Aïd el-Fitr"},
    {12, 10, 2, "Aïd el-Idha"},
};

const QList<FixedHoliday>& fixedOf(Country country)
{
    switch (country) {
    case Country::Morocco:
        return MoroccoFixed;
    case Country::Tunisia:
        return TunisiaFixed;
    case Country::Algeria:
        break;
    }
    return AlgeriaFixed;
}

const QList<IslamicHoliday>& islamicOf(Country country)
{
    switch (country) {
    case Country::Morocco:
        return MoroccoIslamic;
    case Country::Tunisia:
        return TunisiaIslamic;
    case Country::Algeria:
        break;
    }
    return AlgeriaIslamic;
}

QString dayName(const IslamicHoliday& feast, int index)
{
    const QString name = QString::fromUtf8(feast.name);
    if (feast.days == 1)
        return name;
    return index == 0 ? u"%1 (1er jour)"_s.arg(name) : u"%1 (%2e jour)"_s.arg(name).arg(index + 1);
}

const SqlText HolidayExists{"SELECT COUNT(*) FROM JOURS_FERIES WHERE DATES = ?"};
const SqlText HolidayInsert{"INSERT INTO JOURS_FERIES (DATES, FETES) VALUES (?, ?)"};

} // namespace

std::optional<Country> countryOfCode(const QString& code)
{
    const QString upper = code.trimmed().toUpper();
    if (upper == u"DZ")
        return Country::Algeria;
    if (upper == u"MA")
        return Country::Morocco;
    if (upper == u"TN")
        return Country::Tunisia;
    return std::nullopt;
}

QString countryCode(Country country)
{
    switch (country) {
    case Country::Morocco:
        return u"MA"_s;
    case Country::Tunisia:
        return u"TN"_s;
    case Country::Algeria:
        break;
    }
    return u"DZ"_s;
}

QString countryName(Country country)
{
    switch (country) {
    case Country::Morocco:
        return u"Maroc"_s;
    case Country::Tunisia:
        return u"Tunisie"_s;
    case Country::Algeria:
        break;
    }
    return u"Algérie"_s;
}

QString ProposedHoliday::line() const
{
    return u"%1 %2 %3"_s.arg(date.toString(u"yyyy-MM-dd"_s), name, estimated ? u"estimée"_s : u"fixe"_s);
}

QList<ProposedHoliday> proposeHolidays(Country country, int year)
{
    QList<ProposedHoliday> found;
    for (const FixedHoliday& h : fixedOf(country)) {
        if ((h.since && year < h.since) || (h.until && year > h.until))
            continue;
        found.append({QDate(year, h.month, h.day), QString::fromUtf8(h.name), false});
    }
    // The Islamic years that overlap `year`: a feast of either may fall in it.
    const int hijri = hijriYearStartingIn(year);
    for (int y = hijri - 1; y <= hijri + 1; ++y) {
        for (const IslamicHoliday& feast : islamicOf(country)) {
            const QDate first = islamicToGregorian(y, feast.month, feast.day);
            for (int i = 0; first.isValid() && i < feast.days; ++i) {
                const QDate day = first.addDays(i);
                if (day.year() == year)
                    found.append({day, dayName(feast, i), true});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const ProposedHoliday& a, const ProposedHoliday& b) { return a.date < b.date; });
    return found;
}

std::optional<HolidayApply> applyHolidays(const DbRef& db, const QList<ProposedHoliday>& holidays,
                                          DbError* error)
{
    // One row per day, the table's key: two holidays on one day share it.
    QList<ProposedHoliday> days;
    for (const ProposedHoliday& h : holidays) {
        auto same = std::find_if(days.begin(), days.end(),
                                 [&](const ProposedHoliday& d) { return d.date == h.date; });
        if (same == days.end())
            days << h;
        else
            same->name += u" / "_s + h.name;
    }
    Transaction transaction(db.db);
    HolidayApply done;
    QSqlQuery exists(db.db);
    QSqlQuery insert(db.db);
    for (const ProposedHoliday& h : std::as_const(days)) {
        if (!execSql(exists, HolidayExists.forDialect(db.dialect), {h.date}, error, "applyHolidays"))
            return std::nullopt;
        const bool present = exists.next() && exists.value(0).toInt() > 0;
        exists.finish();
        if (present) {
            done.kept << h.date;
            continue;
        }
        if (!execSql(insert, HolidayInsert.forDialect(db.dialect), {h.date, h.name.left(150)}, error,
                     "applyHolidays"))
            return std::nullopt;
        ++done.added;
    }
    if (!transaction.commit(error))
        return std::nullopt;
    return done;
}

QList<std::pair<QString, QString>> holidaySqlServerTexts()
{
    QList<std::pair<QString, QString>> texts{
        {u"HolidayExists"_s, HolidayExists.forDialect(Dialect::SqlServer)},
        {u"HolidayInsert"_s, HolidayInsert.forDialect(Dialect::SqlServer)}};
    return texts + ramadanSqlServerTexts();
}

} // namespace kova::holidays
