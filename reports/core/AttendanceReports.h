#pragma once

#include "reports/core/ReportDefinition.h"
#include "reports/core/ReportSources.h"

namespace kova::reports {

enum class ReportKind
{
    Presence,
    Pay,
    PunchStatus
};

// The report's name (R_RESULT, R_PAYE, R_ETAT_POINTAGE) and title line.
QString reportName(ReportKind kind);
QString reportTitle(ReportKind kind);

// What the title band prints above the rows.
struct ReportHeading
{
    ReportIdentity identity;
    QString etablissement;
    QString departement;
    QString filterText;
};

// The presence report's rule for a day's state code (R_01 ... R_31) and for the month's
// lateness (TIME_RD): the ground (invalid for none) and whether the text is turned.
struct CellLook
{
    ReportColour ground;
    bool turned = false;
};
CellLook presenceDayLook(const QString& stateCode);
CellLook lateTimeLook(const QString& timeRd);

// An amount as "### ### ### ### ### ###.00  ": blanks between thousands, two decimals
// and two closing blanks; 0 prints "0.00  ".
QString payAmountText(qint64 cents);
// An amount in whole cents, rounded.
qint64 toCents(double amount);

// "ETABLISSEMENT" and "DEPARTEMENT" of a report over several rows: the rows' common
// value, or "(plusieurs)" when they differ.
QString commonValue(const QStringList& values);

// The three reports, laid out as bands over their rows (A4 landscape).
ReportDefinition presenceReport(const ReportHeading& heading,
                                const QList<MonthlyResultRow>& rows);                          // R_RESULT
ReportDefinition payReport(const ReportHeading& heading, const QList<MonthlyResultRow>& rows); // R_PAYE
// R_ETAT_POINTAGE: the day of the week, the state, the start and end (or "aucun pointage"
// when the day has no real punch) and the day's anomaly.
ReportDefinition punchStatusReport(const ReportHeading& heading, const QList<DailyRow>& rows);
// "lundi 02/06/2025".
QString punchStatusDayText(const QDate& day);

} // namespace kova::reports
