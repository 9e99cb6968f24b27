/*
 * Describes the attendance grids as lists of columns, each pairing a function that makes the shown
 * text with, where text would sort wrongly, one that gives a typed value. ColumnTableModel calls
 * these functions cell by cell, so they read the row they are given and keep no state. The order
 * of a list is the order of the columns, and the field name is what columnOf searches for. The
 * text helpers turn an invalid date or an absent number into empty text, which keeps it apart from
 * a real zero.
 */
#include "attendance/AttendanceColumns.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;

// Pads with a zero to two digits: 3 gives "03" and 31 stays "31". The monthly field names are
// built with it, so changing the padding changes names such as J_03.
QString two(int n)
{
    return u"%1"_s.arg(n, 2, 10, QChar(u'0'));
}

QString intText(int n)
{
    return QString::number(n);
}

// An absent value gives empty text, while zero hours give "0.00".
QString hoursNumber(const std::optional<double>& hours)
{
    return hours ? QString::number(*hours, 'f', 2) : QString();
}

// An absent number becomes an invalid QVariant rather than 0, so the sort value keeps the
// difference that the empty text shows.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(u"hh:mm:ss"_s) : QString();
}

} // namespace

// Day-first text does not sort by date, so a column that must sort in time order needs the QDate
// itself as its sort value.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : QString();
}

QString dateTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(u"dd/MM/yyyy hh:mm:ss"_s) : QString();
}

QString moneyText(double amount)
{
    // The program's own number format: a point as decimal separator, a blank between thousands.
    QLocale c = QLocale::c();
    // The C locale leaves out group separators unless its options are reset. With them back,
    // 1234567.5 becomes "1,234,567.50".
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString text = c.toString(amount, 'f', 2);
    // The decimal mark is a point here, so the commas are all group separators: the example ends
    // as "1 234 567.50".
    text.replace(u',', u' ');
    return text;
}

// Keeps "no amount" (empty) apart from an amount of zero ("0.00").
QString optionalMoneyText(const std::optional<double>& amount)
{
    return amount ? moneyText(*amount) : QString();
}

QString durationText(qint64 ms)
{
    // The sign is set aside so that the divisions and remainders below work on a positive number:
    // -3661000 ms becomes 3661 seconds and then "-01:01:01".
    const bool negative = ms < 0;
    // Milliseconds are cut, not rounded: 1999 ms counts as 1 second.
    const qint64 seconds = (negative ? -ms : ms) / 1000;
    // Only minutes and seconds wrap at 60. Hours are padded to two digits but run on past a day:
    // 90000000 ms gives "25:00:00".
    return u"%1%2:%3:%4"_s.arg(negative ? u"-"_s : QString())
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg((seconds / 60) % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// Expects a valid day: dayOfWeek gives 0 for an invalid one, which is no weekday in the ISO
// numbering.
int weekdayNumber(const QDate& day, Dialect dialect)
{
    const int iso = day.dayOfWeek(); // Monday 1 ... Sunday 7
    // The remainder moves Sunday to the front: Sunday 7 gives 0 + 1 = 1, Monday 1 gives 2,
    // Saturday 6 gives 7.
    return dialect == Dialect::SqlServer ? iso % 7 + 1 : iso;
}

bool isWeekendNumber(const QString& weekday1, int number)
{
    if (weekday1.trimmed().isEmpty())
        return false;
    // Commas around both the list and the number make it match whole entries only: "1,7" becomes
    // ",1,7," and contains ",7,", while "17" does not. Entries must be written without blanks,
    // since "1, 7" would not match 7.
    return (u","_s + weekday1 + u","_s).contains(u",%1,"_s.arg(number));
}

QList<GridColumn<PunchRow>> punchListColumns()
{
    using C = GridColumn<PunchRow>;
    // DATE1 and TEMPS carry typed sort values because as text 02/01/2025 would come before
    // 15/12/2024. TIME1 needs none: zero-padded hh:mm:ss text already sorts in time order.
    return {
        C{u"MATRICULE"_s, u"MATRICULE"_s, [](const PunchRow& r) { return r.matricule; }},
        C{u"NOM_PRENOM"_s, u"NOM PRENOM"_s, [](const PunchRow& r) { return r.nomPrenom; }},
        C{u"N_POINTEUS"_s, u"N° ZEZEZAVAZ"_s, [](const PunchRow& r) { return r.nPointeus; }},
        C{u"MOIS"_s, u"MOIS"_s, [](const PunchRow& r) { return r.mois; }},
        C{u"DATE1"_s, u"DATE"_s, [](const PunchRow& r) { return dateText(r.date1); },
          [](const PunchRow& r) { return QVariant(r.date1); }},
        C{u"TIME1"_s, u"TIME"_s, [](const PunchRow& r) { return timeText(r.time1); }},
        C{u"TEMPS"_s, u"TEMPS"_s, [](const PunchRow& r) { return dateTimeText(r.temps); },
          [](const PunchRow& r) { return QVariant(r.temps); }},
        C{u"POINTAGE1"_s, u"POINTAGE"_s, [](const PunchRow& r) { return r.pointage1; }, {}, Centre},
        C{u"UTILISATEUR"_s, u"Saisi par"_s, [](const PunchRow& r) { return r.auteur; }},
        C{u"MOTIF"_s, u"Motif"_s, [](const PunchRow& r) { return r.motif; }},
    };
}

QList<GridColumn<PunchRow>> dayPunchColumns()
{
    using C = GridColumn<PunchRow>;
    // POINTAGE1 is flagged hidden but remains a column of the model, so columnOf still finds it
    // and its value can still be read.
    return {
        C{u"TIME1"_s, u"TIME"_s, [](const PunchRow& r) { return timeText(r.time1); }},
        C{u"JOUR"_s, u"JOUR"_s, [](const PunchRow& r) { return dateText(r.date1); }},
        C{u"POINTAGE1"_s, u"P"_s, [](const PunchRow& r) { return r.pointage1; }, {}, Centre, true},
    };
}

QList<GridColumn<ScheduleWindows>> scheduleColumns()
{
    using C = GridColumn<ScheduleWindows>;
    // The captions "Min" and "Max" each occur twice, for the start and for the end, so only the
    // field name tells these columns apart.
    return {
        C{u"NOM_TIMING"_s, u"NOM TIMING"_s, [](const ScheduleWindows& w) { return w.nomTiming; }},
        C{u"MIN_DEBUT"_s,
          u"Min"_s,
          [](const ScheduleWindows& w) { return timeText(w.minDebut); },
          {},
          Centre},
        C{u"DEBUT"_s, u"DEBUT"_s, [](const ScheduleWindows& w) { return timeText(w.debut); }, {}, Centre},
        C{u"MAX_DEBUT"_s,
          u"Max"_s,
          [](const ScheduleWindows& w) { return timeText(w.maxDebut); },
          {},
          Centre},
        C{u"MIN_FIN"_s, u"Min"_s, [](const ScheduleWindows& w) { return timeText(w.minFin); }, {}, Centre},
        C{u"FIN"_s, u"FIN"_s, [](const ScheduleWindows& w) { return timeText(w.fin); }, {}, Centre},
        C{u"MAX_FIN"_s, u"Max"_s, [](const ScheduleWindows& w) { return timeText(w.maxFin); }, {}, Centre},
    };
}

QList<GridColumn<DailyRow>> dailyColumns()
{
    using C = GridColumn<DailyRow>;
    // Builds the text function for one duration field. The member pointer is captured by value, so
    // the returned function stays valid after this one has ended.
    auto duration = [](qint64 DailyRow::*field) {
        return [field](const DailyRow& r) { return timeOfDayText(r.*field); };
    };
    // Sorts on the raw milliseconds, so the order does not depend on how timeOfDayText writes
    // them.
    auto durationSort = [](qint64 DailyRow::*field) {
        return [field](const DailyRow& r) { return QVariant(r.*field); };
    };
    // PRIX_H and PRIX_H_B may be absent and then show nothing, while SOMME and SOMME_BR are plain
    // numbers and show "0.00" for zero. The optional helpers must stay on the first two.
    return {
        C{u"MOIS"_s, u"MOIS"_s, [](const DailyRow& r) { return r.mois; }},
        C{u"MATRICULE"_s, u"MATRICULE"_s, [](const DailyRow& r) { return r.matricule; }},
        C{u"NOM_PRENOM"_s, u"NOM & PRENOM"_s, [](const DailyRow& r) { return r.nomPrenom; }},
        C{u"ETABLISSEMENT"_s, u"ETABLISSEMENT"_s, [](const DailyRow& r) { return r.etablissement; }},
        C{u"DEPARTEMENT"_s, u"DEPARTEMENT"_s, [](const DailyRow& r) { return r.departement; }},
        C{u"N_POINTEUS"_s, u"N° ZEZEZAVAZ"_s, [](const DailyRow& r) { return r.nPointeus; }},
        C{u"JOUR"_s, u"JOUR"_s, [](const DailyRow& r) { return dateText(r.jour); },
          [](const DailyRow& r) { return QVariant(r.jour); }},
        C{u"NOM_TIMING"_s, u"TIMING"_s, [](const DailyRow& r) { return r.nomTiming; }},
        C{u"DEBUT"_s, u"DEBUT"_s, [](const DailyRow& r) { return dateTimeText(r.debut); },
          [](const DailyRow& r) { return QVariant(r.debut); }},
        C{u"FIN"_s, u"FIN"_s, [](const DailyRow& r) { return dateTimeText(r.fin); },
          [](const DailyRow& r) { return QVariant(r.fin); }},
        C{u"BLOQUE"_s, u"BLOC"_s, [](const DailyRow& r) { return r.bloque; }},
        C{u"DUREE"_s, u"DUREE"_s, duration(&DailyRow::dureeMs), durationSort(&DailyRow::dureeMs), Centre},
        C{u"RETARD"_s, u"RETARD"_s, duration(&DailyRow::retardMs), durationSort(&DailyRow::retardMs), Centre},
        C{u"TRAVAIL"_s, u"TRAVAIL"_s, duration(&DailyRow::travailMs), durationSort(&DailyRow::travailMs),
          Centre},
        C{u"BREAK_TIME"_s, u"BREAK_TIME"_s, duration(&DailyRow::breakTimeMs),
          durationSort(&DailyRow::breakTimeMs), Centre},
        C{u"T_H"_s, u"T H"_s, duration(&DailyRow::tHMs), durationSort(&DailyRow::tHMs), Centre},
        C{u"PRIX_H"_s, u"PRIX H"_s, [](const DailyRow& r) { return optionalMoneyText(r.prixH); },
          [](const DailyRow& r) { return optionalValue(r.prixH); }, Right},
        C{u"SOMME"_s, u"SOMME"_s, [](const DailyRow& r) { return moneyText(r.somme); },
          [](const DailyRow& r) { return QVariant(r.somme); }, Right},
        C{u"F"_s, u"F"_s, [](const DailyRow& r) { return r.f; }, {}, Centre},
        C{u"WEEKEND"_s, u"WEEKEND"_s, [](const DailyRow& r) { return r.weekend; }, {}, Centre},
        C{u"CONGE"_s, u"CONGE"_s, [](const DailyRow& r) { return r.conge; }, {}, Centre},
        C{u"ETAT"_s, u"ETAT"_s, [](const DailyRow& r) { return r.etat; }, {}, Centre},
        C{u"FETES"_s, u"FETES"_s, [](const DailyRow& r) { return r.fetes; }},
        C{u"PRIX_H_B"_s, u"PRIX H B"_s, [](const DailyRow& r) { return optionalMoneyText(r.prixHB); },
          [](const DailyRow& r) { return optionalValue(r.prixHB); }, Right},
        C{u"SOMME_BR"_s, u"SOMME BR"_s, [](const DailyRow& r) { return moneyText(r.sommeBr); },
          [](const DailyRow& r) { return QVariant(r.sommeBr); }, Right},
        C{u"ANOMALIE"_s, u"ANOMALIE"_s, [](const DailyRow& r) { return r.anomalie; }},
    };
}

QList<GridColumn<MonthlyResultRow>> monthlyColumns()
{
    using C = GridColumn<MonthlyResultRow>;
    using R = MonthlyResultRow;
    // Makes a counter column still lacking its field and caption; named must fill them in, or
    // columnOf could not find it. The typed sort value puts 9 before 10, which text would reverse.
    auto counter = [](int MonthlyRow::*field) {
        return C{{},
                 {},
                 [field](const R& r) { return intText(r.result.*field); },
                 [field](const R& r) { return QVariant(r.result.*field); },
                 Centre};
    };
    // Takes the column by value and returns the changed copy, so each call in the chain below
    // yields a column of its own.
    auto named = [](C c, const QString& field, const QString& caption) {
        c.field = field;
        c.caption = caption;
        return c;
    };
    QList<C> columns{
        C{u"MOIS"_s, u"MOIS"_s, [](const R& r) { return r.result.mois; }},
        C{u"MATRICULE"_s, u"MATRICULE"_s, [](const R& r) { return r.result.matricule; }},
        C{u"NOM_PRENOM"_s, u"NOM_PRENOM"_s, [](const R& r) { return r.nomPrenom; }},
        C{u"ETABLISSEMENT"_s, u"ETABLISSEMENT"_s, [](const R& r) { return r.etablissement; }},
        C{u"DEPARTEMENT"_s, u"DEPARTEMENT"_s, [](const R& r) { return r.departement; }},
        C{u"BLOQUE"_s, u"BLOC"_s, [](const R& r) { return r.bloque; }},
        C{u"N_POINTEUS"_s, u"N_ZEVIZEDEZ"_s, [](const R& r) { return r.nPointeus; }},
        C{u"NOM_TIMING"_s, u"NOM TIMING"_s, [](const R& r) { return r.result.nomTiming; }},
    };
    // There are 31 day columns whatever the length of the month, so dayCodes needs at least 31
    // entries. Days count from 1 and entries from 0: J_01 reads entry 0 and J_31 entry 30. Each
    // function captures its own d by value, since the loop variable is gone when the grid calls
    // it.
    for (int d = 1; d <= 31; ++d)
        columns << C{u"J_"_s + two(d),
                     u"T "_s + two(d),
                     [d](const R& r) { return r.result.dayCodes.at(std::size_t(d - 1)); },
                     {},
                     Centre};
    columns << named(counter(&MonthlyRow::F), u"F"_s, u"F"_s)
            << named(counter(&MonthlyRow::W), u"W"_s, u"W"_s)
            << named(counter(&MonthlyRow::C), u"C"_s, u"C"_s)
            << named(counter(&MonthlyRow::P), u"P"_s, u"P"_s)
            << named(counter(&MonthlyRow::R), u"R"_s, u"R"_s)
            << named(counter(&MonthlyRow::A), u"A"_s, u"A"_s)
            << named(counter(&MonthlyRow::T_M), u"T_M"_s, u"T_M"_s);
    // The ready-made TIME_TR text and the PAYE_ARENDI amount come from the row's display part,
    // PAYE from its result part. WEEKDAY1 and JOURS_FERIES_INCLU are flagged hidden but can still
    // be read by field name.
    columns << C{u"TIME_TR"_s, u"TIME_TR"_s, [](const R& r) { return r.display.TIME_TR; }, {}, Centre}
            << C{u"PAYE"_s, u"PAYE"_s, [](const R& r) { return optionalMoneyText(r.result.PAYE); },
                 [](const R& r) { return optionalValue(r.result.PAYE); }, Right}
            << C{u"PAYE_ARENDI"_s, u"PAYE_ARENDI"_s,
                 [](const R& r) { return moneyText(r.display.PAYE_ARENDI); },
                 [](const R& r) { return QVariant(r.display.PAYE_ARENDI); }, Right}
            << C{u"WEEKDAY1"_s, u"WEEKDAY1"_s, [](const R& r) { return r.weekday1; }, {}, Centre, true}
            << C{u"JOURS_FERIES_INCLU"_s,
                 u"JOURS FERIES INCLU"_s,
                 [](const R& r) {
                     // An absent number gives empty text, a stored 0 gives "0".
                     return r.result.JOURS_FERIES_INCLU ? intText(*r.result.JOURS_FERIES_INCLU) : QString();
                 },
                 {},
                 Centre,
                 true};
    // Same numbering as the J_ columns, but over stateCodes: R_05 reads entry 4.
    for (int d = 1; d <= 31; ++d)
        columns << C{u"R_"_s + two(d),
                     u"R_"_s + two(d),
                     [d](const R& r) { return r.result.stateCodes.at(std::size_t(d - 1)); },
                     {},
                     Centre};
    // RETARD and T_H are shown here as decimal numbers with two places, unlike the daily grid's
    // columns of the same names, which hold milliseconds.
    columns << C{u"RETARD"_s, u"RETARD"_s, [](const R& r) { return hoursNumber(r.result.RETARD); },
                 [](const R& r) { return optionalValue(r.result.RETARD); }, Right}
            << C{u"TIME_RD"_s, u"TIME_RD"_s, [](const R& r) { return r.display.TIME_RD; }, {}, Centre}
            << C{u"T_H"_s, u"T_H"_s, [](const R& r) { return hoursNumber(r.result.T_H); },
                 [](const R& r) { return optionalValue(r.result.T_H); }, Right};
    // Field and caption differ here: day 7 has the field PRIX_H_J_07 under the caption PRIX_07, so
    // lookups must use the longer name. A day without a rate stays blank.
    for (int d = 1; d <= 31; ++d)
        columns << C{u"PRIX_H_J_"_s + two(d), u"PRIX_"_s + two(d),
                     [d](const R& r) { return optionalMoneyText(r.result.dayRates.at(std::size_t(d - 1))); },
                     [d](const R& r) { return optionalValue(r.result.dayRates.at(std::size_t(d - 1))); },
                     Right};
    return columns;
}

} // namespace kova
