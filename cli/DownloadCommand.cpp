#include "DownloadCommand.h"

#include "BatchSupport.h"
#include "DeviceSettings.h"
#include "PunchDownload.h"

namespace kova {

namespace {

// The exit code of a download and the message that goes with it.
int conclude(const DownloadReport& report)
{
    if (!report.error.isEmpty())
        return fail(report.error);
    if (!report.fillError.isEmpty() && report.lockMessage.isEmpty())
        return fail(report.fillError);
    if (!report.computeError.isEmpty() && report.lockMessage.isEmpty())
        return fail(report.computeError);
    if (!report.lockMessage.isEmpty())
        return failWith(ExitWorkLocked, report.lockMessage);
    if (!report.allDelivered()) {
        QStringList missing;
        for (const ClockOutcome& clock : report.clocks)
            if (!clock.delivered)
                missing << QStringLiteral("%1 (%2)").arg(clock.number, clock.reason);
        return failWith(
            ExitClocksNotRead,
            QStringLiteral("pointeuse(s) non lue(s) : %1").arg(missing.join(QStringLiteral(", "))));
    }
    return 0;
}

} // namespace

int runDownload(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onDatabase({{QStringLiteral("--from"), OptionKind::Date},
                                                      {QStringLiteral("--to"), OptionKind::Date},
                                                      {QStringLiteral("--wait"), OptionKind::Seconds},
                                                      {QStringLiteral("--keep"), OptionKind::Switch}});
    syntax.required << QStringLiteral("--from") << QStringLiteral("--to");
    syntax.ordered << CommandSyntax::Order{QStringLiteral("--from"), QStringLiteral("--to"),
                                           QStringLiteral("aucun jour à télécharger")};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const std::optional<TimeClockOptions> deviceOptions = timeClockOptions(context->settings, &error);
    if (!deviceOptions)
        return fail(error);

    DownloadRequest request;
    request.first = options->date(QStringLiteral("--from"));
    request.last = options->date(QStringLiteral("--to"));
    // "Supprimer les Pointages Précedent ?" answered Yes, unless --keep.
    request.replacePrevious = !options->has(QStringLiteral("--keep"));
    request.device = *deviceOptions;
    request.holder = batchHolder();
    request.lockWaitSeconds = options->seconds(QStringLiteral("--wait"));
    DownloadReport report;
    if (!runBatchJob(
            *context, QStringLiteral("Téléchargement des pointages"),
            [&](const DbRef& db, JobProgress& progress) { report = runPunchDownload(db, request, progress); },
            &error))
        return fail(error);
    for (const QString& line : report.summaryLines())
        out() << line << Qt::endl;
    return conclude(report);
}

} // namespace kova
