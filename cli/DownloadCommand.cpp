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
    const auto options =
        parseOptions(arguments,
                     {QStringLiteral("--folder"), QStringLiteral("--database"), QStringLiteral("--settings"),
                      QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--wait")},
                     {QStringLiteral("--keep")}, &error);
    if (!options)
        return fail(error);
    const QDate from = QDate::fromString(options->value(QStringLiteral("--from")), Qt::ISODate);
    const QDate to = QDate::fromString(options->value(QStringLiteral("--to")), Qt::ISODate);
    if (!from.isValid() || !to.isValid())
        return fail(QStringLiteral("--from et --to attendent des dates AAAA-MM-JJ"));
    if (from > to)
        return fail(QStringLiteral("--from (%1) est après --to (%2) : aucun jour à télécharger")
                        .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    const std::optional<int> wait = waitSeconds(*options, &error);
    if (!wait)
        return fail(error);
    auto context = makeContext(*options, true, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const std::optional<TimeClockOptions> deviceOptions = timeClockOptions(context->settings, &error);
    if (!deviceOptions)
        return fail(error);

    DownloadRequest request;
    request.first = from;
    request.last = to;
    // "Supprimer les Pointages Précedent ?" answered Yes, unless --keep.
    request.replacePrevious = !options->has(QStringLiteral("--keep"));
    request.device = *deviceOptions;
    request.holder = batchHolder();
    request.lockWaitSeconds = *wait;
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
