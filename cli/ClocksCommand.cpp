#include "cli/ClocksCommand.h"

#include "cli/BatchSupport.h"
#include "devices/ClockCheck.h"
#include "devices/ClockHealth.h"
#include "devices/DeviceSettings.h"
#include "devices/PushCommandQueue.h"
#include "devices/PushRegister.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QString dateTimeText(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString countText(const std::optional<quint32>& count)
{
    return count ? QString::number(*count) : u"?"_s;
}

QString reportLine(const ClockReport& report)
{
    const DeviceRow& row = report.row;
    const QString address =
        u"%1:%2"_s.arg(row.ip.trimmed(), row.port.isNull() ? u"?"_s : row.port.toString());
    QString line = u"Pointeuse %1 (%2) : "_s.arg(row.number, address);
    if (!report.served())
        return line + u"ignorée (%1)"_s.arg(report.reason());
    if (!report.answered())
        return line + u"ne répond pas, %1"_s.arg(report.reason());
    const ClockStatus& status = report.status;
    line += u"répond, heure "_s;
    line += status.clockTime.isValid()
                ? dateTimeText(status.clockTime) + u", écart "_s + driftText(*status.drift())
                : u"inconnue"_s;
    line += u", utilisateurs %1, pointages %2"_s.arg(countText(status.users), countText(status.records));
    if (!status.result.issues.isEmpty())
        line += u" (%1)"_s.arg(status.result.issues.join(u"; "_s));
    return line;
}

QString optionalText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : u"?"_s;
}

const QString Levels[] = {u"bon"_s, u"à surveiller"_s, u"en difficulté"_s};

// What the collection rounds keep about the clock (POINTEUS_SANTE).
QString healthLine(const ClockHealthRow& row)
{
    QString line =
        u"  état %1 : dernier contact %2, dernière lecture %3, échecs %4, enregistrements %5 sur %6, "
        "écart %7 s, ajoutés %8, effacés %9"_s.arg(Levels[int(healthLevel(row))])
            .arg(row.lastContact.isValid() ? dateTimeText(row.lastContact) : u"jamais"_s)
            .arg(row.lastRead.isValid() ? dateTimeText(row.lastRead) : u"jamais"_s)
            .arg(row.failures)
            .arg(optionalText(row.records), optionalText(row.capacity), optionalText(row.driftSeconds),
                 optionalText(row.added), optionalText(row.cleared));
    if (!row.lastError.isEmpty())
        line += u", dernière erreur : "_s + row.lastError;
    return line;
}

// A push clock as the receiver last heard it, and its state at `level`.
QString pushLine(const PushClockHealth& clock, HealthLevel level)
{
    QString line = clock.key.startsWith(u"SN:"_s) ? u"Pointeuse push inconnue %1"_s.arg(clock.serial)
                                                  : u"Pointeuse %1 (push %2)"_s.arg(clock.key, clock.serial);
    line += u" : %1, dernier contact %2"_s.arg(
        clock.state, clock.lastContact.isValid() ? dateTimeText(clock.lastContact) : u"aucun"_s);
    if (!clock.address.isEmpty())
        line += u" depuis "_s + clock.address;
    if (clock.records)
        line += u", pointages %1"_s.arg(*clock.records);
    if (!clock.lastError.isEmpty())
        line += u" (%1)"_s.arg(clock.lastError);
    return line + u", état "_s + Levels[int(level)];
}

} // namespace

int runClocks(const QStringList& arguments)
{
    QString error;
    const auto options =
        parseOptions(arguments, CommandSyntax::onDatabase({{u"--set-time"_s, OptionKind::Switch}}), &error);
    if (!options)
        return usageError(error);
    auto context = makeContext(*options, &error);
    if (!context || !connectDatabase(*context, &error))
        return fail(error);
    const std::optional<TimeClockOptions> deviceOptions = timeClockOptions(context->settings, &error);
    if (!deviceOptions)
        return fail(error);

    U_ZkTeco clocks(context->data->db(), *deviceOptions);
    DbError dbError;
    const std::optional<QList<ClockReport>> reports = checkClocks(clocks, nullptr, &dbError);
    if (!reports)
        return fail(u"registre des pointeuses illisible : %1"_s.arg(dbError.text));
    out() << "Heure de ce poste : " << dateTimeText(workstationTime()) << Qt::endl;
    const std::optional<QList<ClockHealthRow>> health = ClockHealth(context->data->db()).readAll(&dbError);
    if (!health)
        out() << u"État des pointeuses illisible : %1"_s.arg(dbError.text) << Qt::endl;
    QStringList failed;
    int answered = 0;
    for (const ClockReport& report : *reports) {
        if (isPushProtocole(report.row.protocole)) {
            // Listed below with what the receiver heard, when it heard the clock.
            const QList<ClockHealthRow> rows = health.value_or(QList<ClockHealthRow>{});
            const bool heard = std::any_of(rows.cbegin(), rows.cend(), [&](const ClockHealthRow& row) {
                return row.key == report.row.number;
            });
            if (!heard)
                out() << u"Pointeuse %1 (push) : aucune requête reçue"_s.arg(report.row.number) << Qt::endl;
            continue;
        }
        out() << reportLine(report) << Qt::endl;
        for (const ClockHealthRow& row : health.value_or(QList<ClockHealthRow>{}))
            if (row.key == report.row.number)
                out() << healthLine(row) << Qt::endl;
        if (report.answered())
            ++answered;
        else if (report.served())
            failed << report.row.number;
    }
    if (options->has(u"--set-time"_s)) {
        for (const ClockReport& report : *reports) {
            if (!report.answered())
                continue;
            const DeviceResult set = clocks.SetClockTime(report.row.number);
            if (set.connected && set.error.isEmpty()) {
                out() << u"Pointeuse %1 : mise à l'heure de ce poste (%2)"_s.arg(
                             report.row.number, dateTimeText(workstationTime()))
                      << Qt::endl;
                continue;
            }
            out() << u"Pointeuse %1 : non mise à l'heure, %2"_s.arg(
                         report.row.number, set.error.isEmpty() ? set.skipped : set.error)
                  << Qt::endl;
            if (!failed.contains(report.row.number))
                failed << report.row.number;
        }
    }
    const std::optional<QList<PushClockHealth>> pushed = pushClockHealth(context->data->db(), &dbError);
    if (!pushed)
        return fail(u"état des pointeuses push illisible : %1"_s.arg(dbError.text));
    const QDateTime now = workstationTime();
    for (const PushClockHealth& clock : *pushed) {
        ClockHealthRow row;
        for (const ClockHealthRow& h : health.value_or(QList<ClockHealthRow>{}))
            if (h.key == clock.key)
                row = h;
        const HealthLevel level = healthLevel(row, now);
        if (!clock.key.startsWith(u"SN:"_s) && pushHeard(row, now))
            ++answered;
        out() << pushLine(clock, level) << Qt::endl;
    }
    out() << u"Pointeuses qui répondent : %1 sur %2"_s.arg(answered).arg(reports->size()) << Qt::endl;
    if (failed.isEmpty())
        return 0;
    QTextStream(stderr) << u"kova-batch: pointeuse(s) en échec : %1"_s.arg(failed.join(u", "_s)) << Qt::endl;
    return 3;
}

} // namespace kova
