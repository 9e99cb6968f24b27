#pragma once

#include "AttendanceSql.h"

#include <QStringList>

#include <optional>

namespace kova {

struct ComputeCounts
{
    int placeholders = 0; // added by the fill
    int dailyRows = 0;    // POINTAGE_P rows made
    int monthlyRows = 0;  // RESULT rows written
};

// The attendance actions as the screen and kova-batch run them. Each action is one
// transaction: a failure leaves the tables as they were before it. An action started
// while another runs (from a progress callback that lets events through) is refused.
class AttendanceComputation
{
public:
    explicit AttendanceComputation(AttendanceDb db) : m_db(std::move(db)) {}

    // After a download or an import: DEL_Pointage_N, then the placeholder fill.
    bool refillPlaceholders(int* added, DbError* error, const Progress& progress = {});
    // B_Charger: DEL_POINTAGE_P, TRANSFERT for each schedule (those given, else every
    // schedule in the server's order), then the monthly rebuild from the daily view.
    bool compute(ComputeCounts* counts, DbError* error, const Progress& progress = {},
                 const std::optional<QStringList>& schedules = std::nullopt);
    // The monthly rebuild alone, on the daily rows as they are.
    bool rebuildMonthly(int* rows, DbError* error, const Progress& progress = {});
    // kova-batch compute: optionally the refill, then the computation.
    bool run(bool fill, ComputeCounts* counts, DbError* error, const Progress& progress = {});

    bool isRunning() const { return m_running; }

private:
    class Busy;
    bool computeInTransaction(ComputeCounts* counts, DbError* error, const Progress& progress,
                              const std::optional<QStringList>& schedules);

    AttendanceDb m_db;
    bool m_running = false;
};

} // namespace kova
