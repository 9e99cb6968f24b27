#include "cli/DownloadCommand.h"

#include "attendance/PunchDownload.h"
#include "cli/BatchSupport.h"
#include "devices/DeviceSettings.h"

using namespace Qt::StringLiterals;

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
                missing << u"%1 (%2)"_s.arg(clock.number, clock.reason);
        return failWith(ExitClocksNotRead, u"pointeuse(s) non lue(s) : %1"_s.arg(missing.join(u", "_s)));
    }
    return 0;
}

} // namespace

int runDownload(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax = CommandSyntax::onDatabase({{u"--from"_s, OptionKind::Date},
                                                      {u"--to"_s, OptionKind::Date},
                                                      {u"--wait"_s, OptionKind::Seconds},
                                                      {u"--keep"_s, OptionKind::Switch}});
    syntax.required << u"--from"_s << u"--to"_s;
    syntax.ordered << CommandSyntax::Order{u"--from"_s, u"--to"_s, u"aucun jour à télécharger"_s};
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
    request.first = options->date(u"--from"_s);
    request.last = options->date(u"--to"_s);
    // "Supprimer les Pointages Précedent ?" answered Yes, unless --keep.
    request.replacePrevious = !options->has(u"--keep"_s);
    request.device = *deviceOptions;
    request.holder = batchHolder();
    request.lockWaitSeconds = options->seconds(u"--wait"_s);
    DownloadReport report;
    if (!runBatchJob(
            *context, u"Téléchargement des pointages"_s,
            [&](const DbRef& db, JobProgress& progress) { report = runPunchDownload(db, request, progress); },
            &error))
        return fail(error);
    for (const QString& line : report.summaryLines())
        out() << line << Qt::endl;
    return conclude(report);
}

} // namespace kova
