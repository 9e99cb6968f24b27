#include "DownloadCommand.h"

#include "BatchSupport.h"
#include "ComputeCommand.h"
#include "PunchStore.h"
#include "U_ZkTeco.h"

namespace kova {

int runDownload(const QStringList& arguments)
{
    QString error;
    const auto options = parseOptions(arguments, {QStringLiteral("--folder"), QStringLiteral("--database"),
                                                  QStringLiteral("--settings"), QStringLiteral("--from"),
                                                  QStringLiteral("--to")},
                                      {QStringLiteral("--keep")}, &error);
    if (!options)
        return fail(error);
    const QDate from = QDate::fromString(options->value(QStringLiteral("--from")), Qt::ISODate);
    const QDate to = QDate::fromString(options->value(QStringLiteral("--to")), Qt::ISODate);
    if (!from.isValid() || !to.isValid())
        return fail(QStringLiteral("--from et --to attendent des dates AAAA-MM-JJ"));
    auto context = makeContext(*options, true, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    TData1& data = *context->data;

    // "Supprimer les Pointages Précedent ?" answered Yes, unless --keep.
    if (!options->has(QStringLiteral("--keep"))) {
        DbError dbError;
        if (!PunchStore({data.C1(), data.dialect()}).deleteAll(&dbError))
            return fail(dbError.text);
        out() << "Pointages précédents supprimés" << Qt::endl;
    }

    TimeClockOptions deviceOptions;
    if (!context->settings.deviceCommKey.isEmpty()) {
        bool numeric = false;
        deviceOptions.commKey = context->settings.deviceCommKey.toUInt(&numeric);
        if (!numeric)
            return fail(QStringLiteral("devices.comm_key doit être un nombre"));
    }
    U_ZkTeco devices(data, deviceOptions);
    DbError dbError;
    const QStringList numbers = devices.deviceNumbers(&dbError);
    if (dbError.isSet())
        return fail(dbError.text);
    for (const QString& number : numbers) {
        const DeviceResult result = devices.DownloadPunches(number, from, to);
        QString line = QStringLiteral("Pointeuse %1 : ").arg(number);
        if (!result.skipped.isEmpty())
            line += QStringLiteral("ignorée (%1)").arg(result.skipped);
        else if (!result.connected)
            line += QStringLiteral("ne répond pas");
        else
            line += QStringLiteral("connectée, %1 pointage(s) ajouté(s)").arg(result.added);
        out() << line << Qt::endl;
        for (const QString& issue : result.issues)
            out() << "  " << issue << Qt::endl;
        if (!result.error.isEmpty())
            return fail(result.error);
    }
    return fillAndCompute(data, true, &error) ? 0 : fail(error);
}

} // namespace kova
