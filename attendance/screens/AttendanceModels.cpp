#include "attendance/screens/AttendanceModels.h"

using namespace Qt::StringLiterals;

namespace kova {

const GridStyle* dailyRowStyle(const DailyRow& row, const GridStyles& styles)
{
    const GridStyle* style = nullptr;
    if (row.etat == u"A"_s)
        style = &styles.Style_Etat_Non_Valider_0;
    else if (row.etat == u"P"_s)
        style = &styles.Style_Etat_Valider_0;
    else if (row.etat == u"R"_s)
        style = &styles.Style_Livre_0;
    if (row.weekend == u"W"_s)
        style = &styles.Style_Etat_Verifier_0;
    // A named anomaly shows over the state and weekend colours; an absence keeps its red.
    if (!row.anomalie.isEmpty() && row.etat != u"A"_s) {
        static const GridStyle anomaly{QColor(0xFF, 0xC8, 0x8C), styles.Style_Livre_0.font};
        style = &anomaly;
    }
    return style;
}

const GridStyle* monthlyDayStyle(const MonthlyResultRow& row, int day, Dialect dialect,
                                 const GridStyles& styles)
{
    if (day < 1 || day > 31)
        return nullptr;
    const QString code = row.result.dayCodes.at(std::size_t(day - 1));
    const GridStyle* style = nullptr;
    if (code == u"A"_s)
        style = &styles.Style_Etat_Non_Valider_0;
    else if (code == u"P"_s)
        style = &styles.Style_Etat_Valider_0;
    else if (code == u"R"_s)
        style = &styles.Style_Livre_0;

    const QString& mois = row.result.mois;
    bool yearOk = false;
    bool monthOk = false;
    const int year = mois.mid(0, 4).toInt(&yearOk);
    const int month = mois.mid(5, 2).toInt(&monthOk);
    if (!yearOk || !monthOk)
        return style;
    const QDate date(year, month, day);
    if (!date.isValid())
        return style;
    if (isWeekendNumber(row.weekday1, weekdayNumber(date, dialect)))
        style = &styles.Style_Etat_Verifier_0;
    return style;
}

} // namespace kova
