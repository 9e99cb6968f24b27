#include "attendance/MonthlyRules.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr double MsPerHour = 3'600'000.0;

QString twoDigits(qint64 n)
{
    const QString text = QString::number(n);
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}

// The text of a time in a code: "hh:mm:ss", cut to 8 characters and trimmed.
QString codeTime(qint64 ms)
{
    return timeOfDayText(ms).left(8).trimmed();
}

} // namespace

double payeArrondi(double paye)
{
    // Whole 1/10000 units; integer arithmetic from there.
    const qint64 units = std::llround(paye * 10000.0);
    const qint64 hundreds = units / 1'000'000 * 1'000'000; // truncation, as the integer part
    const qint64 rest = units - hundreds;
    return static_cast<double>(hundreds + (rest >= 500'000 ? 1'000'000 : 0)) / 10000.0;
}

QString hoursText(double hours)
{
    const qint64 ms = std::llround(hours * MsPerHour);
    const qint64 totalSeconds = std::llabs(ms) / 1000;
    const QString sign = ms < 0 ? u"-"_s : QString();
    return sign + twoDigits(totalSeconds / 3600) + QLatin1Char(':') + twoDigits(totalSeconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(totalSeconds % 60);
}

QString lateHoursText(const std::optional<double>& hours)
{
    if (!hours)
        return {};
    return u".R "_s + hoursText(*hours) + QLatin1Char('.');
}

MonthlyDisplay monthlyDisplay(const MonthlyRow& row)
{
    MonthlyDisplay d;
    d.PAYE_ARENDI = payeArrondi(row.PAYE.value_or(0));
    d.TIME_TR = hoursText(row.T_H.value_or(0));
    d.TIME_RD = lateHoursText(row.RETARD);
    return d;
}

void MonthlyBuilder::add(const DailyRow& daily)
{
    const QString key = daily.matricule + QChar(0) + daily.mois + QChar(0) + daily.nomTiming;
    auto found = m_index.constFind(key);
    if (found == m_index.cend()) {
        MonthlyRow fresh;
        fresh.matricule = daily.matricule;
        fresh.mois = daily.mois;
        fresh.nomTiming = daily.nomTiming;
        m_rows.append(fresh);
        found = m_index.insert(key, static_cast<int>(m_rows.size()) - 1);
    }
    MonthlyRow& row = m_rows[*found];
    const int n = daily.jour.day() - 1;

    row.T_H = row.T_H.value_or(0) + static_cast<double>(daily.tHMs) / MsPerHour;
    row.PAYE = row.PAYE.value_or(0) + daily.somme;
    row.dayRates[n] = daily.prixH;

    // First rule that applies: leave, holiday off, weekend, then the day's state.
    if (daily.conge == u"C") {
        row.dayCodes[n] = row.stateCodes[n] = u"C"_s;
        ++row.C;
    } else if (daily.f == u"F" && daily.joursFeriesInclu == 1) {
        row.dayCodes[n] = row.stateCodes[n] = u"F"_s;
        ++row.F;
    } else if (daily.weekend == u"W") {
        row.dayCodes[n] = row.stateCodes[n] = u"W"_s;
        ++row.W;
    } else if (daily.etat == u"P") {
        row.dayCodes[n] = u"T "_s + codeTime(daily.tHMs);
        row.stateCodes[n] = u"P"_s;
        ++row.P;
        ++row.T_M;
    } else if (daily.etat == u"R") {
        row.dayCodes[n] = u"T "_s + codeTime(daily.tHMs);
        row.stateCodes[n] = u"R "_s + codeTime(daily.retardMs);
        ++row.R;
        ++row.T_M;
        row.RETARD = row.RETARD.value_or(0) + static_cast<double>(daily.retardMs) / MsPerHour;
    } else if (daily.etat == u"A") {
        row.dayCodes[n] = row.stateCodes[n] = u"A"_s;
        ++row.A;
        ++row.T_M;
    }
}

QList<MonthlyRow> MonthlyBuilder::takeRows()
{
    m_index.clear();
    return std::exchange(m_rows, {});
}

} // namespace kova
