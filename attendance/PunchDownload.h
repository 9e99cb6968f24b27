#pragma once

#include "attendance/AttendanceComputation.h"
#include "data/JobProgress.h"
#include "data/WorkLock.h"
#include "devices/TimeClockDevice.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kova {

// What the download did with one registered clock.
struct ClockOutcome
{
    QString number;
    QString address;        // "ip:port" as registered; empty when the row lacks it
    bool tried = false;     // the row passed the ZK test and names an address
    bool delivered = false; // the whole log was read
    // Why it was not read, in French: connexion refusée, pas de réponse à temps, clé de
    // communication refusée, réponse malformée, PROTOCOLE vide, protocole Suprema non ZK,
    // ligne du registre incomplète...
    QString reason;
    int recordsRead = 0; // records received, usable or not
    int added = 0;       // punches stored
    int duplicates = 0;  // punches the table or an earlier record held already
    int rejected = 0;    // records left out: impossible date, number too long, refused row
    int badFrames = 0;   // replies with a wrong checksum
    QStringList issues;  // the device's own message and each record left out
    QString release;     // the clock given back after a failure, or not (see ClockRelease::note)
};

struct DownloadRequest
{
    QDate first, last;
    // "Supprimer les Pointages Précedent ?" answered Yes: done only when every clock
    // that passes the ZK test delivered its whole log.
    bool replacePrevious = false;
    TimeClockOptions device;
    // The work locks: who takes them and how long to wait for another workstation's
    // (negative: until cancelled).
    WorkHolder holder;
    int lockWaitSeconds = -1;
};

struct DownloadReport
{
    QList<ClockOutcome> clocks;
    bool stored = false;           // the new punches were committed
    bool previousReplaced = false; // the previous punches were deleted with it
    int previousDeleted = 0;
    QString keptReason;    // replacement asked but not done: why
    bool filled = false;   // the placeholder fill ran to its end
    bool computed = false; // the computation ran to its end
    int placeholders = 0;
    ComputeCounts counts;
    QString fillError;    // the placeholder fill failed: French sentence and detail
    QString computeError; // the computation failed: French sentence and detail
    QString lockMessage;  // a lock held elsewhere refused a step: names the holder
    QString healthError;  // the clocks' health could not be kept: French sentence and detail
    bool cancelled = false;
    QString error; // the download's own or the database's failure: French sentence and detail

    // Every registered clock delivered its log.
    bool allDelivered() const;
    int added() const;
    // In French: one line per clock, the replaced or kept note, the fill and the computation.
    QStringList summaryLines() const;
};

// The download from every registered clock. Each clock is tried in turn and one that
// fails never stops the others; the punches read are held in memory and stored at the
// end in one transaction (with the deletion of the previous ones when that is asked and
// safe), so a process killed midway leaves the punch table as it was. The placeholder
// fill and the computation run afterwards whatever the clocks did. Cancelling before
// the store stores nothing. The whole download holds the punches' work lock.
DownloadReport runPunchDownload(const DbRef& db, const DownloadRequest& request, JobProgress& progress);

// The download's own statements (the batches aside), for the checks of both kinds.
QList<NamedSql> punchDownloadSqlTexts();

} // namespace kova
