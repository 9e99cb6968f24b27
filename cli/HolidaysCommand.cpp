#include "cli/HolidaysCommand.h"

#include "cli/BatchSupport.h"
#include "schedules/HolidayProposal.h"

using namespace Qt::StringLiterals;

namespace kova {

int runHolidays(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax;
    syntax.options = {{u"--country"_s, OptionKind::Text, u"PAYS"_s},
                      {u"--year"_s, OptionKind::Text, u"AAAA"_s},
                      {u"--apply"_s, OptionKind::Switch},
                      {u"--folder"_s},
                      {u"--database"_s, OptionKind::HostPath},
                      {u"--settings"_s, OptionKind::Text, u"FICHIER"_s}};
    syntax.required << u"--country"_s << u"--year"_s;
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    const auto country = holidays::countryOfCode(options->value(u"--country"_s));
    if (!country)
        return usageError(
            u"--country : DZ, MA ou TN attendu, pas « %1 »"_s.arg(options->value(u"--country"_s)));
    bool isYear = false;
    const int year = options->value(u"--year"_s).toInt(&isYear);
    if (!isYear || year < 1950 || year > 2100 || options->value(u"--year"_s).size() != 4)
        return usageError(u"--year : une année AAAA entre 1950 et 2100 attendue, pas « %1 »"_s.arg(
            options->value(u"--year"_s)));
    const bool apply = options->has(u"--apply"_s);
    const bool target = options->has(u"--folder"_s) || options->has(u"--database"_s);
    if (apply && options->has(u"--folder"_s) == options->has(u"--database"_s))
        return usageError(u"--apply demande --folder DOSSIER ou --database HOTE:CHEMIN (l'un des deux)"_s);
    if (!apply && target)
        return usageError(u"--folder et --database se donnent avec --apply"_s);

    const QList<holidays::ProposedHoliday> proposal = holidays::proposeHolidays(*country, year);
    for (const holidays::ProposedHoliday& h : proposal)
        out() << h.line() << Qt::endl;
    if (!apply)
        return 0;

    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    std::optional<holidays::HolidayApply> done;
    DbError dbError;
    const bool ran = context->data->runJob(
        u"Jours fériés"_s,
        [&](const DbRef& db, JobProgress&) { done = holidays::applyHolidays(db, proposal, &dbError); },
        &error);
    if (!ran)
        return fail(error);
    if (!done)
        return fail(u"jours fériés non enregistrés : %1"_s.arg(dbError.text));
    for (const QDate& day : std::as_const(done->kept))
        out() << "Déjà présent, gardé : " << day.toString(u"yyyy-MM-dd"_s) << Qt::endl;
    out() << "Jours fériés ajoutés : " << done->added << Qt::endl;
    return 0;
}

} // namespace kova
