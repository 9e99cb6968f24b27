/*
 * Lists the daily rows that have an anomaly, for one month or for all, then the totals. Options
 * are checked first, the database is opened next, and the reading runs as a job on the context's
 * data before anything is printed.
 */
#include "cli/AnomaliesCommand.h"

#include "attendance/DayAnomalies.h"
#include "cli/BatchSupport.h"

using namespace Qt::StringLiterals;

namespace kova {

int runAnomalies(const QStringList& arguments)
{
    QString error;
    const auto options =
        parseOptions(arguments, CommandSyntax::onDatabase({{u"--month"_s, OptionKind::Month}}), &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);

    const QString month = options->value(u"--month"_s);
    std::optional<QList<DailyRow>> rows;
    DbError dbError;
    const bool ran = context->data->runJob(
        u"Anomalies des lignes journalières"_s,
        [&](const DbRef& db, JobProgress&) { rows = readAnomalies(db, month, &dbError); }, &error);
    // Two failures are told apart: the job itself not running, with its text in error, and the
    // reading failing inside it, which leaves rows empty and its text in dbError.
    if (!ran)
        return fail(error);
    if (!rows)
        return fail(u"lecture impossible : %1"_s.arg(dbError.text));

    QHash<QString, int> counts;
    for (const DailyRow& r : std::as_const(*rows)) {
        ++counts[r.anomalie];
        const QString punches = punchesText(r);
        out() << "Anomalie : " << r.matricule << " " << r.nomPrenom.trimmed() << " « " << r.nomTiming << " » "
              << r.jour.toString(u"dd/MM/yyyy"_s) << " : " << r.anomalie << " ("
              << (punches.isEmpty() ? u"aucun pointage"_s : u"pointages "_s + punches) << ")" << Qt::endl;
    }
    out() << "Mois : " << (month.isEmpty() ? u"tous"_s : month) << Qt::endl;
    // Goes through the known kinds, not the counts, so a kind without rows still prints 0.
    for (AnomalyKind kind : anomalyKinds())
        out() << anomalyName(kind) << " : " << counts.value(anomalyName(kind)) << Qt::endl;
    out() << "Anomalies : " << rows->size() << Qt::endl;
    return 0;
}

} // namespace kova
