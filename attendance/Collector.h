#pragma once

#include "attendance/AttendanceComputation.h"
#include "data/JobProgress.h"
#include "data/WorkLock.h"
#include "devices/TimeClockDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kova {

struct CollectorOptions
{
    TimeClockOptions device;
    WorkHolder holder;
    int lockWaitSeconds = 0; // how long a round waits for a workstation's download
    int clearAfterDays = 0;  // [collector] clear_after_days; 0: never clear a clock
};

// What a round did with one registered clock.
struct CollectedClock
{
    QString number;
    QString address;
    bool delivered = false; // counters read, and the log when it changed
    bool logRead = false;
    QString reason; // why not delivered, in French
    int recordsRead = 0;
    int added = 0;
    int duplicates = 0;
    int rejected = 0;
    std::optional<int> cleared;
    QString clearNote; // why a clearing that was due did not happen
};

struct CollectRound
{
    QList<CollectedClock> clocks;
    bool stopped = false;  // stopped between clocks: nothing stored
    QString lockMessage;   // a workstation held the punches' lock past the wait
    QString error;         // the round's own or the database's failure
    int staffDays = 0;     // staff-days recomputed (marked months count each day once)
    int markedMonths = 0;  // months recomputed because an edit marked them
    bool computed = false; // a recomputation ran to its end
    QStringList alerts;    // conditions that began this round, in French
    bool logRead() const;  // some clock's log was read
    int added() const;
    // 0 every clock delivered, 3 some did not, 4 the lock stayed held, 1 a failure.
    int exitCode() const;
    // One line per clock, the failures, then the recomputed staff-days.
    QStringList lines() const;
};

// One collection round: under the punches' work lock, every registered clock's counters,
// its log only when its record count moved since the watermark, the punches the table
// lacks stored in one transaction, then the placeholder fill and the recomputation of the
// staff-days they touch and of the months an edit marked, and each clock's health.
// `stop` is asked between clocks; a stopped round stores nothing.
class Collector
{
public:
    Collector(DbRef db, CollectorOptions options) : m_db(std::move(db)), m_options(std::move(options)) {}
    CollectRound runRound(JobProgress& progress, const std::function<bool()>& stop = {});

private:
    DbRef m_db;
    CollectorOptions m_options;
};

} // namespace kova
