#include "cli/ExplainCommand.h"

#include "attendance/DayExplainer.h"
#include "cli/BatchSupport.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

constexpr int ExitDisagreement = 6;

int explainOneDay(BatchContext& context, const QString& matricule, const QDate& day, const QString& schedule)
{
    std::optional<ExplainData> data;
    DbError dbError;
    QString error;
    const bool ran = context.data->runJob(
        u"Explication d'une journée"_s,
        [&](const DbRef& db, JobProgress&) { data = loadExplainData(db, day, day, matricule, &dbError); },
        &error);
    if (!ran)
        return fail(error);
    if (!data)
        return fail(u"lecture impossible : %1"_s.arg(dbError.text));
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
        u"Vérification des lignes journalières"_s,
        [&](const DbRef& db, JobProgress&) { check = checkDailyRows(db, month, &dbError); }, &error);
    if (!ran)
        return fail(error);
    if (!check)
        return fail(u"vérification impossible : %1"_s.arg(dbError.text));
    for (const ExplainDisagreement& d : std::as_const(check->disagreements))
        out() << "Désaccord : " << d.matricule << " « " << d.schedule << " » "
              << d.jour.toString(u"dd/MM/yyyy"_s) << " : " << d.what << Qt::endl;
    out() << "Mois : " << (month.isEmpty() ? u"tous"_s : month) << Qt::endl;
    out() << "Lignes journalières vérifiées : " << check->rowsChecked << Qt::endl;
    out() << "Journées expliquées : " << check->daysExplained << Qt::endl;
    out() << "Désaccords : " << check->disagreements.size() << Qt::endl;
    out() << "Durée : " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s" << Qt::endl;
    if (!check->disagreements.isEmpty())
        return failWith(ExitDisagreement, u"%1 ligne(s) journalière(s) ne suivent pas leur explication"_s.arg(
                                              check->disagreements.size()));
    return 0;
}

} // namespace

int runExplain(const QStringList& arguments)
{
    QString error;
    const auto options = parseOptions(arguments,
                                      CommandSyntax::onDatabase({{u"--matricule"_s},
                                                                 {u"--date"_s, OptionKind::Date},
                                                                 {u"--schedule"_s},
                                                                 {u"--month"_s, OptionKind::Month},
                                                                 {u"--check"_s, OptionKind::Switch}}),
                                      &error);
    if (!options)
        return usageError(error);
    const bool check = options->has(u"--check"_s);
    const QString month = options->value(u"--month"_s);
    const QString matricule = options->value(u"--matricule"_s).trimmed();
    const QDate day = options->date(u"--date"_s);
    if (check) {
        if (options->has(u"--matricule"_s) || options->has(u"--date"_s) || options->has(u"--schedule"_s))
            return usageError(u"--check se donne avec --month seul"_s);
    } else {
        if (matricule.isEmpty())
            return usageError(u"--matricule est obligatoire (ou --check)"_s);
        if (!day.isValid())
            return usageError(u"--date est obligatoire (ou --check)"_s);
        if (options->has(u"--month"_s))
            return usageError(u"--month se donne avec --check"_s);
    }
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    return check ? checkMonth(*context, month)
                 : explainOneDay(*context, matricule, day, options->value(u"--schedule"_s));
}

} // namespace kova
