#pragma once

#include "attendance/DailyView.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kova {

// A monthly row of RESULT: one staff member, month and schedule. Empty texts and empty
// optionals are NULL in the table.
struct MonthlyRow
{
    QString matricule;
    QString mois;
    QString nomTiming;
    std::array<QString, 31> dayCodes;               // J_01 ... J_31
    std::array<QString, 31> stateCodes;             // R_01 ... R_31
    std::array<std::optional<double>, 31> dayRates; // Prix_H_J_01 ... Prix_H_J_31
    int P = 0;
    int R = 0;
    int A = 0;
    int T_M = 0;
    int W = 0;
    int C = 0;
    int F = 0;
    std::optional<double> T_H; // hours
    std::optional<double> PAYE;
    std::optional<double> RETARD; // hours of the late days; empty without a late day
    std::optional<double> PRIX_H; // kept in the table, left empty by the rebuild
    std::optional<int> JOURS_FERIES_INCLU;
};

// The calculated columns shown beside a monthly row.
struct MonthlyDisplay
{
    double PAYE_ARENDI = 0;
    QString TIME_TR;
    QString TIME_RD;
};

// PAYE rounded to a multiple of 100: the hundreds below, plus 100 from 50 up. Compared
// at 1/10000, the precision of a money amount, so binary noise of a sum does not move it.
double payeArrondi(double paye);
// Hours as "h:mm:ss" (hours on two digits at least): the hours are turned into a whole
// number of milliseconds, rounded, and split, so exact totals show exactly.
QString hoursText(double hours);
// ".R " + hoursText + ".", or empty without lateness.
QString lateHoursText(const std::optional<double>& hours);
MonthlyDisplay monthlyDisplay(const MonthlyRow& row);

// Folds daily view rows, in the view's order, into monthly rows.
class MonthlyBuilder
{
public:
    void add(const DailyRow& daily);
    const QList<MonthlyRow>& rows() const { return m_rows; }
    QList<MonthlyRow> takeRows();

private:
    QList<MonthlyRow> m_rows;
    QHash<QString, int> m_index; // key -> position in m_rows
};

} // namespace kova
