/*
 * Reads the rows a report request asks for, lays them out and gathers the result in a
 * ReportOutcome. prepareReport takes one path for the punch status and another, through
 * layoutMonthly, for the monthly kinds. An outcome without a report is either a failed read, an
 * empty read or a cancellation, and failureText turns these into a message for the user.
 */
#include "reports/render/ReportJob.h"

#include "data/JobProgress.h"
#include "reports/render/ReportLayout.h"

using namespace Qt::StringLiterals;

namespace kova::reports {

// Meant for an outcome without a report: past the cancelled and error cases it takes for granted
// that no rows were found, without looking at rows. Cancellation is tested first and so wins over
// an error.
QString ReportOutcome::failureText(const ReportRequest& request) const
{
    if (cancelled)
        return jobCancelledText();
    if (error.isSet())
        return u"L'état n'a pas pu être préparé : %1"_s.arg(error.text);
    if (request.kind == ReportKind::PunchStatus)
        return u"Rien à imprimer : aucune ligne journalière pour le matricule %1 au mois %2."_s.arg(
            request.matricule, request.mois);
    if (!request.filter.isEmpty())
        return u"Rien à imprimer : aucune ligne mensuelle pour %1."_s.arg(request.filter.text());
    return u"Rien à imprimer : aucune ligne mensuelle."_s;
}

// The kind decides the definition, Pay or else presence, while the request supplies just the
// identity and the filter text. progress may be null. An empty result is what prepareReport takes
// as cancelled.
std::optional<PreparedReport> layoutMonthly(ReportKind kind, const ReportRequest& request,
                                            const QList<MonthlyResultRow>& rows, JobProgress* progress)
{
    ReportHeading heading{request.identity, {}, {}, request.filter.text()};
    QStringList etablissements, departements;
    for (const MonthlyResultRow& r : rows) {
        etablissements << r.etablissement;
        departements << r.departement;
    }
    heading.etablissement = commonValue(etablissements);
    heading.departement = commonValue(departements);
    if (progress)
        progress->setStep(u"Mise en page de %1 ligne(s)"_s.arg(rows.size()), rows.size());
    const ReportDefinition def =
        kind == ReportKind::Pay ? payReport(heading, rows) : presenceReport(heading, rows);
    return layoutReport(def, progress);
}

ReportOutcome prepareReport(const DbRef& db, const ReportRequest& request, JobProgress* progress)
{
    ReportOutcome outcome;
    if (progress)
        progress->setStep(u"Lecture des lignes de l'état"_s);
    std::optional<PreparedReport> report;
    if (request.kind == ReportKind::PunchStatus) {
        const auto rows = readPunchStatus(db, request.matricule, request.mois, &outcome.error);
        if (!rows)
            return outcome;
        // Set before the empty test, so an empty read leaves rows at 0 with no report and not
        // cancelled.
        outcome.rows = int(rows->size());
        if (rows->isEmpty())
            return outcome;
        QStringList etablissements, departements;
        for (const DailyRow& r : *rows) {
            etablissements << r.etablissement;
            departements << r.departement;
        }
        // A value given in the request wins; the rows are consulted for it just when the request
        // leaves it empty.
        const ReportHeading heading{
            request.identity,
            request.etablissement.isEmpty() ? commonValue(etablissements) : request.etablissement,
            request.departement.isEmpty() ? commonValue(departements) : request.departement,
            {}};
        if (progress)
            progress->setStep(u"Mise en page de %1 ligne(s)"_s.arg(rows->size()), rows->size());
        report = layoutReport(punchStatusReport(heading, *rows), progress);
    } else {
        const auto rows = readResultRows(db, request.filter, &outcome.error);
        if (!rows)
            return outcome;
        outcome.rows = int(rows->size());
        if (rows->isEmpty())
            return outcome;
        // Catches a cancel asked for during the read before layout begins: with 120 rows read, the
        // outcome has rows at 120, cancelled set and no report.
        if (progress && progress->cancelRequested()) {
            outcome.cancelled = true;
            return outcome;
        }
        report = layoutMonthly(request.kind, request, *rows, progress);
    }
    if (!report)
        outcome.cancelled = true;
    outcome.report = std::move(report);
    return outcome;
}

} // namespace kova::reports
