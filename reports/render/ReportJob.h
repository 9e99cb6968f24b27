#pragma once

#include "reports/core/AttendanceReports.h"
#include "reports/core/PreparedReport.h"

#include <optional>

namespace kova {
class JobProgress;
}

namespace kova::reports {

// What to print: the kind, the company record, and either the monthly grid's filter
// (presence and pay) or the staff member and month of the current monthly row with its
// establishment and department (punch status; empty ones are taken from its rows).
struct ReportRequest
{
    ReportKind kind = ReportKind::Presence;
    ReportIdentity identity;
    ResultFilter filter;
    QString matricule;
    QString mois;
    QString etablissement;
    QString departement;
};

// The prepared report, or why there is none: a database error, nothing to print, or
// a stop asked by the user.
struct ReportOutcome
{
    std::optional<PreparedReport> report;
    int rows = 0;
    DbError error;
    bool cancelled = false;

    bool nothingToPrint() const { return !report && !error.isSet() && !cancelled; }
    // The French sentence for the user when there is no report.
    QString failureText(const ReportRequest& request) const;
};

// Reads the rows of the request on `db` and lays the report out: the body of the
// report job, run on the job's own connection (no widget, no shared connection).
ReportOutcome prepareReport(const DbRef& db, const ReportRequest& request, JobProgress* progress = nullptr);

// Lays out rows already read (the benchmark times the reading apart).
std::optional<PreparedReport> layoutMonthly(ReportKind kind, const ReportRequest& request,
                                            const QList<MonthlyResultRow>& rows,
                                            JobProgress* progress = nullptr);

} // namespace kova::reports
