#include "attendance/AttendanceComputation.h"

#include "attendance/DailyComputation.h"
#include "attendance/MonthlyResult.h"
#include "attendance/PunchStore.h"
#include "attendance/RangeReach.h"
#include "attendance/ScopeReach.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

// Marks the computation as running for one action; refuses a second one meanwhile.
class AttendanceComputation::Busy
{
public:
    Busy(bool& running, DbError* error, const char* function) : m_running(running)
    {
        if (m_running) {
            if (error)
                *error = {u"Un calcul est déjà en cours."_s, {}, QString::fromLatin1(function)};
            return;
        }
        m_running = m_owner = true;
    }
    ~Busy()
    {
        if (m_owner)
            m_running = false;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool acquired() const { return m_owner; }

private:
    bool& m_running;
    bool m_owner = false;
};

namespace {

// Two texts: SQL Server names a savepoint through its transaction statements and has no release.
const SqlText SavepointSql{"SAVEPOINT KOVA_ACTION", "SAVE TRANSACTION KOVA_ACTION"};
const SqlText RollbackToSavepointSql{"ROLLBACK TO SAVEPOINT KOVA_ACTION", "ROLLBACK TRANSACTION KOVA_ACTION"};
const SqlText ReleaseSavepointSql{"RELEASE SAVEPOINT KOVA_ACTION"};

} // namespace

// One action's unit of work: a transaction of its own, or a savepoint in the caller's;
// undone unless committed.
class AttendanceComputation::Unit
{
public:
    Unit(const AttendanceDb& db, bool inCallersTransaction, DbError* error, const char* function)
        : m_db(db), m_savepoint(inCallersTransaction)
    {
        if (m_savepoint) {
            QSqlQuery q(m_db.db);
            m_active = execSql(q, SavepointSql.forDialect(m_db.dialect), {}, error, function);
            return;
        }
        m_transaction.emplace(m_db.db);
        m_active = m_transaction->isActive();
        if (!m_active && error)
            *error = {m_db.db.lastError().text(), u"BEGIN"_s, QString::fromLatin1(function)};
    }
    ~Unit()
    {
        if (m_savepoint && m_active) {
            QSqlQuery q(m_db.db);
            q.exec(RollbackToSavepointSql.forDialect(m_db.dialect));
        }
    }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    bool isActive() const { return m_active; }
    bool commit(DbError* error)
    {
        if (!m_savepoint)
            return m_transaction->commit(error);
        m_active = false;
        if (m_db.dialect == Dialect::SqlServer)
            return true;
        QSqlQuery q(m_db.db);
        return execSql(q, ReleaseSavepointSql.forDialect(m_db.dialect), {}, error,
                       "AttendanceComputation::Unit");
    }

private:
    AttendanceDb m_db;
    bool m_savepoint;
    bool m_active = false;
    std::optional<Transaction> m_transaction;
};

QList<NamedSql> attendanceSavepointSqlTexts()
{
    return {NamedSql::of(u"AttendanceComputation_savepoint"_s, SavepointSql),
            NamedSql::of(u"AttendanceComputation_rollback_to_savepoint"_s, RollbackToSavepointSql)};
}

bool AttendanceComputation::takeLock(WorkLock& lock, DbError* error, const char* function)
{
    m_lockOutcome = lock.acquire(m_locking.progress, m_locking.waitSeconds);
    if (m_lockOutcome == WorkLock::Outcome::Acquired)
        return true;
    if (error)
        *error = {lock.message(), {}, QString::fromLatin1(function)};
    return false;
}

bool AttendanceComputation::refillPlaceholders(int* added, DbError* error, const Progress& progress)
{
    Busy busy(m_running, error, "AttendanceComputation::refillPlaceholders");
    if (!busy.acquired())
        return false;
    WorkLock lock(m_db, WorkKind::Punches, m_locking.holder);
    if (!takeLock(lock, error, "AttendanceComputation::refillPlaceholders"))
        return false;
    Unit transaction(m_db, m_inCallersTransaction, error, "AttendanceComputation::refillPlaceholders");
    if (!transaction.isActive())
        return false;
    PunchStore store(m_db);
    if (!store.deletePlaceholders(error))
        return false;
    const int inserted = store.fillPlaceholders(error, progress);
    if (inserted < 0 || !transaction.commit(error))
        return false;
    if (added)
        *added = inserted;
    return true;
}

bool AttendanceComputation::fillPlaceholdersWithin(const QList<DayRange>& ranges, int* added, DbError* error)
{
    Busy busy(m_running, error, "AttendanceComputation::fillPlaceholdersWithin");
    if (!busy.acquired())
        return false;
    WorkLock lock(m_db, WorkKind::Punches, m_locking.holder);
    if (!takeLock(lock, error, "AttendanceComputation::fillPlaceholdersWithin"))
        return false;
    Unit transaction(m_db, m_inCallersTransaction, error, "AttendanceComputation::fillPlaceholdersWithin");
    if (!transaction.isActive())
        return false;
    const int inserted = PunchStore(m_db).fillWithin(ranges, error);
    if (inserted < 0 || !transaction.commit(error))
        return false;
    if (added)
        *added = inserted;
    return true;
}

bool AttendanceComputation::computeInTransaction(ComputeCounts* counts, DbError* error,
                                                 const Progress& progress,
                                                 const std::optional<QStringList>& schedules)
{
    Unit transaction(m_db, m_inCallersTransaction, error, "AttendanceComputation::compute");
    if (!transaction.isActive())
        return false;
    DailyComputation daily(m_db);
    QStringList names;
    if (schedules) {
        names = *schedules;
    } else {
        const auto read = daily.scheduleNames(error);
        if (!read)
            return false;
        names = *read;
    }
    const int made = daily.run(names, error, progress);
    const int dropped = made < 0 ? -1 : dropReachDayRows(m_db, error);
    if (dropped < 0)
        return false;
    const int dailyRows = made - dropped;
    const int monthlyRows = MonthlyResult(m_db).rebuild(error, progress);
    if (monthlyRows < 0 || !transaction.commit(error))
        return false;
    counts->dailyRows = dailyRows;
    counts->monthlyRows = monthlyRows;
    return true;
}

bool AttendanceComputation::compute(ComputeCounts* counts, DbError* error, const Progress& progress,
                                    const std::optional<QStringList>& schedules)
{
    Busy busy(m_running, error, "AttendanceComputation::compute");
    if (!busy.acquired())
        return false;
    // Taken before the transaction starts: its snapshot then follows the other's commit.
    WorkLock lock(m_db, WorkKind::Computation, m_locking.holder);
    if (!takeLock(lock, error, "AttendanceComputation::compute"))
        return false;
    ComputeCounts local;
    if (!computeInTransaction(&local, error, progress, schedules))
        return false;
    if (counts) {
        counts->dailyRows = local.dailyRows;
        counts->monthlyRows = local.monthlyRows;
    }
    return true;
}

bool AttendanceComputation::recompute(const ComputeScope& scope, ComputeCounts* counts, DbError* error,
                                      const Progress& progress)
{
    if (scope.isEmpty()) {
        if (counts)
            *counts = {};
        return true;
    }
    Busy busy(m_running, error, "AttendanceComputation::recompute");
    if (!busy.acquired())
        return false;
    WorkLock lock(m_db, WorkKind::Computation, m_locking.holder);
    if (!takeLock(lock, error, "AttendanceComputation::recompute"))
        return false;
    Unit transaction(m_db, m_inCallersTransaction, error, "AttendanceComputation::recompute");
    if (!transaction.isActive())
        return false;
    DailyComputation daily(m_db);
    const auto names = daily.scheduleNames(error);
    if (!names)
        return false;
    // The days made again, read before their rows go: the monthly rows follow them.
    const auto days = recomputedDays(m_db, scope, error);
    if (!days)
        return false;
    const int dailyRows = daily.runScope(*names, *days, error, progress);
    if (dailyRows < 0)
        return false;
    const int monthlyRows = MonthlyResult(m_db).rebuildScope(days->days, error, progress);
    if (monthlyRows < 0 || !transaction.commit(error))
        return false;
    if (counts) {
        counts->dailyRows = dailyRows;
        counts->monthlyRows = monthlyRows;
    }
    return true;
}

bool AttendanceComputation::rebuildMonthly(int* rows, DbError* error, const Progress& progress)
{
    Busy busy(m_running, error, "AttendanceComputation::rebuildMonthly");
    if (!busy.acquired())
        return false;
    WorkLock lock(m_db, WorkKind::Computation, m_locking.holder);
    if (!takeLock(lock, error, "AttendanceComputation::rebuildMonthly"))
        return false;
    Unit transaction(m_db, m_inCallersTransaction, error, "AttendanceComputation::rebuildMonthly");
    if (!transaction.isActive())
        return false;
    const int written = MonthlyResult(m_db).rebuild(error, progress);
    if (written < 0 || !transaction.commit(error))
        return false;
    if (rows)
        *rows = written;
    return true;
}

bool AttendanceComputation::run(bool fill, ComputeCounts* counts, DbError* error, const Progress& progress)
{
    ComputeCounts local;
    if (fill && !refillPlaceholders(&local.placeholders, error, progress))
        return false;
    if (!compute(&local, error, progress))
        return false;
    if (counts)
        *counts = local;
    return true;
}

} // namespace kova
