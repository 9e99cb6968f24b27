/*
 * Prints the history of punch changes, one line per row, then the number of rows. The options
 * become a filter of staff number and dates, PunchHistory reads the matching rows, and each is
 * turned into text made of parts joined by " ; ". Parts with nothing to say are left out, so lines
 * differ in length.
 */
#include "cli/AuditCommand.h"

#include "attendance/PunchHistory.h"
#include "cli/BatchSupport.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString quoted(const QString& text)
{
    return u"« "_s + text + u" »"_s;
}

// "02/01/2027 13:19:07 ; Ajout ; MATRICULE 7 (HADDAD Nadia) ; pointage du 02/06/2025 à
// 17:00:00, état R ; par « admin » sur « vm » ; motif « sortie oubliée »"
QString line(const PunchHistoryRow& r)
{
    QStringList parts{r.dateModif.toString(u"dd/MM/yyyy HH:mm:ss"_s), PunchHistory::actionText(r.action)};
    // A name that is blank once trimmed is dropped with its brackets, leaving the number alone.
    if (!r.matricule.isEmpty())
        parts << (r.nomPrenom.trimmed().isEmpty()
                      ? u"MATRICULE %1"_s.arg(r.matricule)
                      : u"MATRICULE %1 (%2)"_s.arg(r.matricule, r.nomPrenom.trimmed()));
    // A row without a valid punch time skips this part. An empty state is shown as "pointeuse".
    if (r.temps.isValid())
        parts << u"pointage du %1 à %2, état %3"_s.arg(r.temps.toString(u"dd/MM/yyyy"_s),
                                                       r.temps.toString(u"HH:mm:ss"_s),
                                                       r.pointage1.isEmpty() ? u"pointeuse"_s : r.pointage1);
    // The counts are optional values, so the test asks whether one is present, not whether it is
    // above zero: a stored 0 still prints the part, and a missing count beside it shows as 0.
    if (!r.source.isEmpty() || r.ajoutes || r.supprimes)
        parts << u"%1 : %2 ajouté(s), %3 supprimé(s)"_s.arg(quoted(r.source))
                     .arg(r.ajoutes.value_or(0))
                     .arg(r.supprimes.value_or(0));
    parts << u"par %1 sur %2"_s.arg(quoted(r.utilisateur), quoted(r.poste));
    if (!r.motif.isEmpty())
        parts << u"motif "_s + quoted(r.motif);
    return parts.join(u" ; "_s);
}

} // namespace

int runAudit(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onDatabase(
        {{u"--from"_s, OptionKind::Date}, {u"--to"_s, OptionKind::Date}, {u"--matricule"_s}});
    // One date alone is refused, so the period has either both ends or none.
    syntax.together << QStringList{u"--from"_s, u"--to"_s};
    syntax.ordered << CommandSyntax::Order{u"--from"_s, u"--to"_s, u"aucun jour à lister"_s};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    const QString matricule = options->value(u"--matricule"_s).trimmed();
    // Blank text such as "  " trims to nothing and would look the same to the filter as no option
    // at all; refusing it avoids listing more than was asked for.
    if (options->has(u"--matricule"_s) && matricule.isEmpty())
        return usageError(u"--matricule demande un numéro"_s);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);

    DbError dbError;
    const PunchHistoryFilter filter{matricule, options->date(u"--from"_s), options->date(u"--to"_s)};
    // An empty result is not a failure: only a missing list is, while an empty one prints a total
    // of 0.
    const auto rows = PunchHistory(context->data->db()).read(filter, &dbError);
    if (!rows)
        return fail(u"lecture de l'historique des pointages impossible : %1"_s.arg(dbError.text));
    for (const PunchHistoryRow& r : *rows)
        out() << line(r) << Qt::endl;
    out() << "Lignes de l'historique : " << rows->size() << Qt::endl;
    return 0;
}

} // namespace kova
