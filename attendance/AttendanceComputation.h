#pragma once

#include "attendance/AttendanceSql.h"
#include "attendance/ComputeScope.h"
#include "attendance/DownloadRange.h"
#include "data/WorkLock.h"

#include <QStringList>

#include <optional>

namespace kova {

struct ComputeCounts
{
    int placeholders = 0; // added by the fill
    int dailyRows = 0;    // POINTAGE_P rows made
    int monthlyRows = 0;  // RESULT rows written
};

// How an action takes the database-wide work lock: who takes it, where the wait is shown
// and cancelled, and how long it waits (negative: until cancelled through `progress`;
// without `progress`, a held lock refuses the action at once).
struct WorkLockOptions
{
    WorkHolder holder;
    JobProgress* progress = nullptr;
    int waitSeconds = -1;
};

// The attendance actions as the screen and kova-batch run them. Each action is one
// transaction: a failure leaves the tables as they were before it. An action started
// while another runs (from a progress callback that lets events through) is refused.
// Each action first takes its work lock (the fill: the punches; the computation and
// the monthly rebuild: the computation), so that two workstations never run one
// together; a lock held elsewhere refuses the action with a French message naming the
// holder, and lastLockOutcome() says so.
class AttendanceComputation
{
public:
    explicit AttendanceComputation(AttendanceDb db, WorkLockOptions locking = {})
        : m_db(std::move(db)), m_locking(std::move(locking))
    {}
    // Acquired unless the last action was refused by the lock (Busy, Cancelled, Failed).
    WorkLock::Outcome lastLockOutcome() const { return m_lockOutcome; }
    // Inside a transaction the caller holds (the store of new punches): each action runs
    // under a savepoint instead of a transaction of its own, so that a failed action is
    // undone alone and the caller's commit keeps everything else together.
    void runInCallersTransaction() { m_inCallersTransaction = true; }

    // After a download or an import: DEL_Pointage_N, then the placeholder fill.
    bool refillPlaceholders(int* added, DbError* error, const Progress& progress = {});
    // After new punches stored with only their own staff-days' placeholders taken away:
    // the fill of the days of `ranges` alone (PunchStore::fillWithin).
    bool fillPlaceholdersWithin(const QList<DayRange>& ranges, int* added, DbError* error);
    // B_Charger: DEL_POINTAGE_P, TRANSFERT for each schedule (those given, else every
    // schedule in the server's order), then the monthly rebuild from the daily view.
    bool compute(ComputeCounts* counts, DbError* error, const Progress& progress = {},
                 const std::optional<QStringList>& schedules = std::nullopt);
    // The daily and monthly rows of the scope only, as one transaction under the
    // computation lock; the rows equal those of compute(). An empty scope does nothing.
    bool recompute(const ComputeScope& scope, ComputeCounts* counts, DbError* error,
                   const Progress& progress = {});
    // The monthly rebuild alone, on the daily rows as they are.
    bool rebuildMonthly(int* rows, DbError* error, const Progress& progress = {});
    // kova-batch compute: optionally the refill, then the computation.
    bool run(bool fill, ComputeCounts* counts, DbError* error, const Progress& progress = {});

    bool isRunning() const { return m_running; }

private:
    class Busy;
    bool computeInTransaction(ComputeCounts* counts, DbError* error, const Progress& progress,
                              const std::optional<QStringList>& schedules);
    bool takeLock(WorkLock& lock, DbError* error, const char* function);
    class Unit;

    AttendanceDb m_db;
    WorkLockOptions m_locking;
    WorkLock::Outcome m_lockOutcome = WorkLock::Outcome::Acquired;
    bool m_running = false;
    bool m_inCallersTransaction = false;
};

// The savepoint statements of runInCallersTransaction(), for the checks of both kinds.
QList<NamedSql> attendanceSavepointSqlTexts();

} // namespace kova
