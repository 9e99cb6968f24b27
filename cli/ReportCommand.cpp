#include "ReportCommand.h"

#include "BatchSupport.h"
#include "ReportJob.h"
#include "ReportPainter.h"
#include "XlsxExport.h"

#include <QRegularExpression>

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
    const QString month = options.value(QStringLiteral("--month"));
    if (kind == ReportKind::PunchStatus) {
        request.matricule = options.value(QStringLiteral("--matricule"));
        request.mois = month;
        if (request.matricule.isEmpty() || request.mois.isEmpty()) {
            *error = QStringLiteral("l'état des pointages demande --matricule et --month");
            return std::nullopt;
        }
        if (options.has(QStringLiteral("--etablissement")) || options.has(QStringLiteral("--departement"))) {
            *error =
                QStringLiteral("--etablissement et --departement ne s'appliquent pas à l'état des pointages");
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
        return usageError(
            QStringLiteral("état inconnu : « %1 » (presence, pay ou punches)").arg(arguments.value(0)));
    QString error;
    const QString file = QStringLiteral("FICHIER");
    CommandSyntax syntax = CommandSyntax::onDatabase({{QStringLiteral("--month"), OptionKind::Month},
                                                      {QStringLiteral("--matricule")},
                                                      {QStringLiteral("--etablissement")},
                                                      {QStringLiteral("--departement")},
                                                      {QStringLiteral("--pdf"), OptionKind::Text, file},
                                                      {QStringLiteral("--xlsx"), OptionKind::Text, file}});
    syntax.exactlyOne << QStringList{QStringLiteral("--pdf"), QStringLiteral("--xlsx")};
    const auto options = parseOptions(arguments.mid(1), syntax, &error);
    if (!options)
        return usageError(error);
    const QString pdf = options->value(QStringLiteral("--pdf"));
    const QString xlsx = options->value(QStringLiteral("--xlsx"));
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
