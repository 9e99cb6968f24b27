#pragma once

#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace kova {

class JobProgress;

// Work that rewrites shared tables; one workstation at a time per kind, database-wide.
enum class WorkKind
{
    Punches,     // download, placeholder fill (and later imports, restores)
    Computation, // daily computation and monthly rebuild
};

// Who holds a lock, as the other workstations read it.
struct WorkHolder
{
    QString user;
    QString workstation; // empty: this machine's host name
};

// kova-batch as a holder: "kova-batch" on this machine's host name.
WorkHolder batchHolder();

// A database-wide lock on one kind of work: a row of the table VERROU, locked from
// acquire() to release() (or the destructor), across the transactions of the job. It
// is taken before the job opens its own transactions, and released before its
// connection closes. A connection that holds a kind already takes it again at once
// (the download's fill takes the lock the download holds).
class WorkLock
{
public:
    enum class Outcome
    {
        Acquired,
        Busy,      // another connection holds it and the wait ran out
        Cancelled, // the job was cancelled while it waited
        Failed,    // the database refused; message() holds a French sentence and the driver's text
    };

    WorkLock(DbRef db, WorkKind kind, WorkHolder me);
    ~WorkLock();
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

    // While another connection holds the lock, names the holder as `progress`'s step and
    // tries again twice a second: for `waitSeconds` seconds, or until cancelled through
    // `progress` when negative. Without `progress`, a negative wait counts as none.
    Outcome acquire(JobProgress* progress, int waitSeconds);
    void release();
    bool isHeld() const { return m_held; }
    // Why acquire() did not take it, in French.
    QString message() const { return m_message; }

    // "Le calcul des présences", ...
    static QString workName(WorkKind kind);
    // French: "<work> est en cours sur le poste « P », lancé par « U » le <date> à <time>."
    static QString heldMessage(WorkKind kind, const WorkHolder& holder, const QDateTime& since);
    // Adds the table and its rows to a database made before them; false when it cannot.
    static bool ensureTable(const DbRef& db, DbError* error = nullptr);
    // A query of one count, above zero when the table holds the rows ensureTable() makes.
    static QString presentSql(Dialect dialect);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();

private:
    enum class Attempt
    {
        Taken,
        Held,
        Error
    };
    Attempt tryLock();
    bool ensureRow();
    void readHolder(WorkHolder* holder, QDateTime* since);

    DbRef m_db;
    WorkKind m_kind;
    WorkHolder m_me;
    bool m_held = false;
    QString m_message;
    QString m_registryKey;
};

} // namespace kova
