#include "devices/ClockCheck.h"

using namespace Qt::StringLiterals;

namespace kova {

QString ClockReport::reason() const
{
    const DeviceResult& result = status.result;
    if (!result.skipped.isEmpty())
        return result.skipped;
    if (!result.error.isEmpty())
        return result.error;
    return result.issues.join(u"; "_s);
}

std::optional<QList<ClockReport>> checkClocks(U_ZkTeco& clocks, JobProgress* progress, DbError* error)
{
    const std::optional<QList<DeviceRow>> rows = clocks.deviceRows(error);
    if (!rows)
        return std::nullopt;
    QList<ClockReport> reports;
    const qint64 total = rows->size();
    for (const DeviceRow& row : *rows) {
        if (progress) {
            if (progress->cancelRequested())
                break;
            progress->setStep(u"Interrogation de la pointeuse %1 (%2)"_s.arg(row.number, row.ip.trimmed()),
                              total);
            progress->setCount(reports.size(), total);
        }
        reports.append({row, clocks.ReadClockStatus(row.number)});
    }
    if (progress)
        progress->setCount(reports.size(), total);
    return reports;
}

QString shortReason(const QString& message)
{
    if (!message.startsWith(u"Pointeuse "_s))
        return message;
    const qsizetype colon = message.indexOf(u" : "_s);
    return colon < 0 ? message : message.mid(colon + 3);
}

QString driftText(qint64 seconds)
{
    if (seconds == 0)
        return u"à l'heure"_s;
    const QString sign = seconds > 0 ? u"+"_s : u"-"_s;
    const qint64 s = seconds > 0 ? seconds : -seconds;
    const auto two = [](qint64 n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 60)
        return u"%1%2 s"_s.arg(sign).arg(s);
    if (s < 3600)
        return u"%1%2 min %3 s"_s.arg(sign).arg(s / 60).arg(two(s % 60));
    if (s < 86400)
        return u"%1%2 h %3 min"_s.arg(sign).arg(s / 3600).arg(two(s % 3600 / 60));
    return u"%1%2 j %3 h"_s.arg(sign).arg(s / 86400).arg(two(s % 86400 / 3600));
}

} // namespace kova
