#pragma once

// New punches on their way into POINTAGE, one path for whatever brings them (the
// download from the clocks, the spreadsheet import): the table's key, the duplicate
// test, the store in one transaction, then the placeholder fill and the computation.

#include "attendance/AttendanceComputation.h"
#include "attendance/DownloadRange.h"
#include "attendance/PunchHistory.h"
#include "data/JobProgress.h"
#include "devices/Punch.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace kova {

// The width of POINTAGE.MATRICULE.
constexpr int MatriculeWidth = 20;

// What POINTAGE's key (MATRICULE, TEMPS) sees of a punch. Both kinds compare a staff
// number without its trailing blanks (the shorter text is padded); SQL Server's
// databases are case-insensitive (the program creates them "Arabic_CI_AS"), while
// Firebird's UTF8 text keeps its case.
using PunchKey = std::pair<QString, qint64>;
PunchKey punchKey(const Punch& punch, Dialect dialect);

// The moments a batch of new punches covers, `until` excluded: the punches kept from a
// clock's log, and the stored ones the duplicate test loads.
struct PunchSpan
{
    QDateTime from;
    QDateTime until;

    // A download's days, `first` to `last`, whole days, both included.
    static PunchSpan days(const QDate& first, const QDate& last);
    // A range's days and its reach (rangeReach), both ends included.
    static PunchSpan withReach(const DayRange& range);
    // The earliest to the latest of `punches`, both included.
    static PunchSpan covering(const QList<Punch>& punches);
    bool contains(const QDateTime& moment) const { return moment >= from && moment < until; }
};

// The duplicate test: the keys of the punches stored and of those met before.
class PunchKeys
{
public:
    static constexpr qsizetype Stored = -1;

    explicit PunchKeys(Dialect dialect) : m_dialect(dialect) {}
    // Adds the keys of the punches stored in `span`, placeholders included unless told.
    bool loadStored(const DbRef& db, const PunchSpan& span, DbError* error, bool placeholders = true);
    // nullopt for a new key, which is kept with `index`; otherwise the index kept with
    // the first punch of that key, or Stored.
    std::optional<qsizetype> take(const Punch& punch, qsizetype index);

private:
    Dialect m_dialect;
    QHash<PunchKey, qsizetype> m_keys;
};

// The punches a replacement deletes: every one but the placeholders.
std::optional<int> countListedPunches(const DbRef& db, DbError* error);

struct PunchWrite
{
    QList<Punch> punches; // staff numbers of at most MatriculeWidth characters
    QString state;        // POINTAGE1 of every punch: "" downloaded, "O" imported
    bool replace = false; // every previous punch goes in the same transaction
    // Only the placeholders of the staff-days the new punches land in go (no range, no
    // replace): the caller then fills the months that had none (PunchStore::fillWithin).
    bool touchedPlaceholdersOnly = false;
    // The caller's transaction holds the write and commits it (with what must be committed
    // with the punches or not at all); `stored` then means written, not yet committed.
    bool inCallerTransaction = false;
    // Where stored punches can collide with the new ones; by default the span they cover.
    std::optional<PunchSpan> span;
    // The range a download or an import asked for: its punches past the last day are
    // kept for the last night only (ReachState), and its own days' reach punches of an
    // earlier range become ordinary ones.
    std::optional<DayRange> range;
    // The audit's summary row, written in the same transaction with the counts: the
    // source (the file, or the clocks read) and who loads.
    struct Summary
    {
        PunchAction action;
        QString source;
        WorkHolder author;
    };
    std::optional<Summary> summary;
    // Runs in the same transaction once the punches are in, just before the commit (the
    // fill and the computation): a connection lost before the commit keeps none of it.
    std::function<void()> beforeCommit;
};

struct PunchWriteResult
{
    enum class Fate
    {
        Added,
        Held,    // stored already, or earlier in the list
        Refused, // the table refused it (a key taken meanwhile)
    };

    bool stored = false; // committed
    bool cancelled = false;
    QList<Fate> fates;                 // one per punch given
    QHash<qsizetype, QString> refused; // why each refused punch was, in French
    int added = 0;
    int previousDeleted = 0; // the punches a replacement deleted, placeholders aside
    // What stopped the write (nothing stored), and the punch the database refused when
    // one row is to blame.
    DbError error;
    qsizetype failedAt = -1;
    DbError failedError;
};

// Stores new punches in one transaction: the previous punches deleted (replace) or only
// the placeholders, the punches held already left out, the others inserted in batches.
// The cancel flag is looked at between groups of batches; a cancel or a failure leaves
// the table as it was.
PunchWriteResult writePunches(const DbRef& db, const PunchWrite& write, JobProgress& progress);

// What ran after new punches were stored.
struct PunchFollowUp
{
    bool filled = false;   // the placeholder fill ran to its end
    bool computed = false; // the computation ran to its end
    ComputeCounts counts;
    QString fillError;    // French sentence and detail
    QString computeError; // French sentence and detail
    QString lockMessage;  // a lock held elsewhere refused a step: names the holder
    bool cancelled = false;
};

// After new punches: the placeholder fill, then the daily computation, which ends with
// the monthly results; a failed fill leaves the computation undone. Both cover every
// month, as the screen's computation does. `locking` says how the work locks are
// taken (a caller holding them already passes no progress and no wait). Within a
// store's transaction (PunchWrite::beforeCommit), each step runs under a savepoint and
// commits with the punches; without `compute` only the fill runs.
PunchFollowUp fillAndCompute(const DbRef& db, const WorkLockOptions& locking, JobProgress& progress,
                             bool withinStore = false, bool compute = true);

// The statements of the path (the batches aside), for the checks of both kinds.
QList<NamedSql> punchIntakeSqlTexts();

} // namespace kova
