#include "ExplainCommand.h"

#include "BatchSupport.h"
#include "DayExplainer.h"

#include <QElapsedTimer>

namespace kova {

namespace {

constexpr int ExitDisagreement = 6;

int explainOneDay(BatchContext& context, const QString& matricule, const QDate& day, const QString& schedule)
{
    std::optional<ExplainData> data;
    DbError dbError;
    QString error;
    const bool ran = context.data->runJob(
        QStringLiteral("Explication d'une journée"),
        [&](const DbRef& db, JobProgress&) { data = loadExplainData(db, day, day, matricule, &dbError); },
        &error);
    if (!ran)
        return fail(error);
    if (!data)
        return fail(QStringLiteral("lecture impossible : %1").arg(dbError.text));
    QStringList schedules = schedule.isEmpty() ? schedulesOfStaff(*data, matricule) : QStringList{schedule};
    if (schedules.isEmpty())
        schedules << QString(); // explains why the staff member has no row at all
    for (qsizetype i = 0; i < schedules.size(); ++i) {
        if (i > 0)
            out() << Qt::endl;
        const QStringList lines = explainDay(*data, matricule, day, schedules.at(i)).lines();
        for (const QString& line : lines)
            out() << line << Qt::endl;
    }
    return 0;
}

int checkMonth(BatchContext& context, const QString& month)
{
    std::optional<ExplainCheck> check;
    DbError dbError;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool ran = context.data->runJob(
        QStringLiteral("Vérification des lignes journalières"),
        [&](const DbRef& db, JobProgress&) { check = checkDailyRows(db, month, &dbError); }, &error);
    if (!ran)
        return fail(error);
    if (!check)
        return fail(QStringLiteral("vérification impossible : %1").arg(dbError.text));
    for (const ExplainDisagreement& d : std::as_const(check->disagreements))
        out() << "Désaccord : " << d.matricule << " « " << d.schedule << " » "
              << d.jour.toString(QStringLiteral("dd/MM/yyyy")) << " : " << d.what << Qt::endl;
    out() << "Mois : " << (month.isEmpty() ? QStringLiteral("tous") : month) << Qt::endl;
    out() << "Lignes journalières vérifiées : " << check->rowsChecked << Qt::endl;
    out() << "Journées expliquées : " << check->daysExplained << Qt::endl;
    out() << "Désaccords : " << check->disagreements.size() << Qt::endl;
    out() << "Durée : " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s" << Qt::endl;
    if (!check->disagreements.isEmpty())
        return failWith(ExitDisagreement,
                        QStringLiteral("%1 ligne(s) journalière(s) ne suivent pas leur explication")
                            .arg(check->disagreements.size()));
    return 0;
}

} // namespace

int runExplain(const QStringList& arguments)
{
    QString error;
    const auto options =
        parseOptions(arguments,
                     CommandSyntax::onDatabase({{QStringLiteral("--matricule")},
                                                {QStringLiteral("--date"), OptionKind::Date},
                                                {QStringLiteral("--schedule")},
                                                {QStringLiteral("--month"), OptionKind::Month},
                                                {QStringLiteral("--check"), OptionKind::Switch}}),
                     &error);
    if (!options)
        return usageError(error);
    const bool check = options->has(QStringLiteral("--check"));
    const QString month = options->value(QStringLiteral("--month"));
    const QString matricule = options->value(QStringLiteral("--matricule")).trimmed();
    const QDate day = options->date(QStringLiteral("--date"));
    if (check) {
        if (options->has(QStringLiteral("--matricule")) || options->has(QStringLiteral("--date")) ||
            options->has(QStringLiteral("--schedule")))
            return usageError(QStringLiteral("--check se donne avec --month seul"));
    } else {
        if (matricule.isEmpty())
            return usageError(QStringLiteral("--matricule est obligatoire (ou --check)"));
        if (!day.isValid())
            return usageError(QStringLiteral("--date est obligatoire (ou --check)"));
        if (options->has(QStringLiteral("--month")))
            return usageError(QStringLiteral("--month se donne avec --check"));
    }
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    return check ? checkMonth(*context, month)
                 : explainOneDay(*context, matricule, day, options->value(QStringLiteral("--schedule")));
}

} // namespace kova
