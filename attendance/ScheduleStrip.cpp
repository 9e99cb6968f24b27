#include "attendance/ScheduleStrip.h"

#include <QSqlQuery>

namespace kova {

namespace {

const SqlText ScheduleWindowsSql{
    R"(SELECT T.NOM_TIMING, T.MIN_DEBUT, T.DEBUT, T.MAX_DEBUT, T.MIN_FIN, T.FIN, T.MAX_FIN
FROM TIMING T
WHERE T.NOM_TIMING = ?)"};

} // namespace

QString scheduleWindowsSql(Dialect dialect)
{
    return ScheduleWindowsSql.forDialect(dialect);
}

std::optional<ScheduleWindows> readScheduleWindows(const AttendanceDb& db, const QString& nomTiming,
                                                   DbError* error)
{
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    if (!execSql(q, scheduleWindowsSql(db.dialect), {nomTiming}, error, "readScheduleWindows") || !q.next())
        return std::nullopt;
    ScheduleWindows w;
    w.nomTiming = q.value(0).toString();
    w.minDebut = q.value(1).toTime();
    w.debut = q.value(2).toTime();
    w.maxDebut = q.value(3).toTime();
    w.minFin = q.value(4).toTime();
    w.fin = q.value(5).toTime();
    w.maxFin = q.value(6).toTime();
    return w;
}

} // namespace kova
