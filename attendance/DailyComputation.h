#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/ComputeScope.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace kova {

struct RecomputedDays;

// The daily rows POINTAGE_P: emptied, then filled by one statement per schedule that
// pairs the punches on the server (TRANSFERT). Nothing here opens a transaction.
class DailyComputation
{
public:
    explicit DailyComputation(AttendanceDb db) : m_db(std::move(db)) {}

    // The schedules in the order the server returns them (the list the computation walks).
    std::optional<QStringList> scheduleNames(DbError* error) const;

    bool deleteDailyRows(DbError* error); // DEL_POINTAGE_P
    // TRANSFERT for one schedule; returns the rows inserted, or -1 on failure.
    int transfer(const QString& nomTiming, DbError* error);
    // DEL_POINTAGE_P, then TRANSFERT for each schedule; returns the rows inserted, or -1.
    int run(const QStringList& schedules, DbError* error, const Progress& progress = {});
    // The daily rows of the staff-days recomputedDays gave for a scope only, deleted and
    // made again for each schedule, the reach days among them dropped: afterwards they
    // equal run()'s. Returns the rows kept, or -1.
    int runScope(const QStringList& schedules, const RecomputedDays& days, DbError* error,
                 const Progress& progress = {});

    static QList<NamedSql> sqlTexts();
    // The statements of runScope.
    static QList<NamedSql> scopeSqlTexts();

private:
    AttendanceDb m_db;
};

} // namespace kova
