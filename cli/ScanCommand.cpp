#include "cli/ScanCommand.h"

#include "cli/BatchSupport.h"
#include "devices/DeviceScan.h"
#include "devices/DeviceSettings.h"

using namespace Qt::StringLiterals;

namespace kova {

int runScan(const QStringList& arguments)
{
    QString error;
    CommandSyntax syntax =
        CommandSyntax::onDatabase({{u"--from"_s, OptionKind::Address}, {u"--to"_s, OptionKind::Address}});
    syntax.required << u"--from"_s << u"--to"_s;
    syntax.ordered << CommandSyntax::Order{u"--from"_s, u"--to"_s, u"aucune adresse à sonder"_s};
    const auto options = parseOptions(arguments, syntax, &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const std::optional<TimeClockOptions> deviceOptions = timeClockOptions(context->settings, &error);
    if (!deviceOptions)
        return fail(error);

    DeviceScan scan(context->data->db(), *deviceOptions);
    const ScanResult result = scan.ScanAddressRange(options->value(u"--from"_s), options->value(u"--to"_s));
    if (!result.error.isEmpty())
        return fail(result.error);
    if (result.method)
        out() << u"Sonde : %1"_s.arg(probeMethodText(*result.method)) << Qt::endl;
    for (const ScanOutcome& outcome : result.addresses)
        out() << outcome.text() << Qt::endl;
    out() << result.summary().constLast() << Qt::endl;
    return 0;
}

} // namespace kova
