#pragma once

#include "attendance/AttendanceSql.h"

#include <QString>
#include <QTime>

#include <optional>

namespace kova {

// TIMING_R: the arrival and departure windows of one schedule, shown above the daily grid.
struct ScheduleWindows
{
    QString nomTiming;
    QTime minDebut;
    QTime debut;
    QTime maxDebut;
    QTime minFin;
    QTime fin;
    QTime maxFin;
};

// The schedule named `nomTiming`; nullopt with `error` untouched when there is none.
std::optional<ScheduleWindows> readScheduleWindows(const AttendanceDb& db, const QString& nomTiming,
                                                   DbError* error);

// The text of TIMING_R for the database kind.
QString scheduleWindowsSql(Dialect dialect);

} // namespace kova
