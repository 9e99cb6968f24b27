#include "cli/ReportCommand.h"

#include "cli/BatchSupport.h"
#include "reports/core/XlsxExport.h"
#include "reports/render/ReportJob.h"
#include "reports/render/ReportPainter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

using reports::ReportKind;

std::optional<ReportKind> kindOf(const QString& name)
{
    if (name == u"presence")
        return ReportKind::Presence;
    if (name == u"pay")
        return ReportKind::Pay;
    if (name == u"punches")
        return ReportKind::PunchStatus;
    return std::nullopt;
}

// The request from the options; nullopt with the reason when they do not make one.
std::optional<reports::ReportRequest> requestOf(ReportKind kind, const BatchOptions& options, QString* error)
{
    reports::ReportRequest request;
    request.kind = kind;
    const QString month = options.value(u"--month"_s);
    if (kind == ReportKind::PunchStatus) {
        request.matricule = options.value(u"--matricule"_s);
        request.mois = month;
        if (request.matricule.isEmpty() || request.mois.isEmpty()) {
            *error = u"l'état des pointages demande --matricule et --month"_s;
            return std::nullopt;
        }
        if (options.has(u"--etablissement"_s) || options.has(u"--departement"_s)) {
            *error = u"--etablissement et --departement ne s'appliquent pas à l'état des pointages"_s;
            return std::nullopt;
        }
        return request;
    }
    const QList<std::pair<const char*, const char*>> filterOptions{{"--month", "MOIS"},
                                                                   {"--matricule", "MATRICULE"},
                                                                   {"--etablissement", "ETABLISSEMENT"},
                                                                   {"--departement", "DEPARTEMENT"}};
    for (const auto& [option, column] : filterOptions)
        if (options.has(QString::fromLatin1(option)))
            request.filter.add(QString::fromLatin1(column), {options.value(QString::fromLatin1(option))});
    return request;
}

} // namespace

bool needsGuiApplication(const QStringList& arguments)
{
    return arguments.value(0) == u"report";
}

int runReport(const QStringList& arguments)
{
    const std::optional<ReportKind> kind = kindOf(arguments.value(0));
    if (!kind)
        return usageError(u"état inconnu : « %1 » (presence, pay ou punches)"_s.arg(arguments.value(0)));
    QString error;
    const QString file = u"FICHIER"_s;
    CommandSyntax syntax = CommandSyntax::onDatabase({{u"--month"_s, OptionKind::Month},
                                                      {u"--matricule"_s},
                                                      {u"--etablissement"_s},
                                                      {u"--departement"_s},
                                                      {u"--pdf"_s, OptionKind::Text, file},
                                                      {u"--xlsx"_s, OptionKind::Text, file}});
    syntax.exactlyOne << QStringList{u"--pdf"_s, u"--xlsx"_s};
    const auto options = parseOptions(arguments.mid(1), syntax, &error);
    if (!options)
        return usageError(error);
    const QString pdf = options->value(u"--pdf"_s);
    const QString xlsx = options->value(u"--xlsx"_s);
    auto request = requestOf(*kind, *options, &error);
    if (!request)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    TData1& data = *context->data;
    request->identity = reports::identityOf(data.IDENTITE());

    reports::ReportOutcome outcome;
    bool written = false;
    QString writeError;
    const QString title = reports::reportTitle(*kind);
    const bool ran = data.runJob(
        title,
        [&](const DbRef& db, JobProgress& progress) {
            outcome = reports::prepareReport(db, *request, &progress);
            if (!outcome.report)
                return;
            written = pdf.isEmpty() ? reports::exportXlsx(*outcome.report, xlsx, &writeError)
                                    : reports::writePdf(*outcome.report, pdf, &writeError, &progress);
        },
        &error);
    if (!ran)
        return fail(error);
    if (!outcome.report)
        return fail(outcome.failureText(*request));
    out() << "Etat : " << title << Qt::endl;
    if (!request->filter.isEmpty())
        out() << "Filtre : " << request->filter.text() << Qt::endl;
    out() << "Lignes : " << outcome.rows << Qt::endl;
    out() << "Pages : " << outcome.report->pages.size() << Qt::endl;
    if (!written)
        return fail(writeError);
    out() << (pdf.isEmpty() ? "XLSX : " : "PDF : ") << (pdf.isEmpty() ? xlsx : pdf) << Qt::endl;
    return 0;
}

} // namespace kova
