#include "data/WorkLock.h"

#include "data/FirebirdHandle.h"
#include "data/JobProgress.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>

#include <ibase.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// How the lock works on Firebird. Qt's QIBASE starts every transaction with Firebird's
// default parameters (WAIT), so a row locked by another workstation would block its
// statement until that one ends, with no message and no way to cancel. The lock is
// therefore taken through the client library in a transaction of its own, NO WAIT, on
// the job's own attachment: the update of the VERROU row fails at once while another
// attachment holds it. The same transaction sets a transaction-level context variable
// naming the holder, which the waiters read in MON$CONTEXT_VARIABLES (visible to every
// attachment of the same login, which all workstations share); it vanishes with the
// transaction. The transaction is rolled back on release, and the server rolls it back
// when the holder's process dies and its connection drops, so a lock never outlives
// its holder. On SQL Server a session-owned application lock does the same, the holder
// row naming who took it.

namespace kova {

namespace {

constexpr int PollMs = 500;

struct Held
{
    int depth = 0;
    isc_tr_handle transaction = 0; // Firebird only
};

QMutex registryMutex;
QHash<QString, Held>& registry()
{
    static QHash<QString, Held> held;
    return held;
}

QString kindKey(WorkKind kind)
{
    return kind == WorkKind::Punches ? u"POINTAGES"_s : u"CALCUL"_s;
}

QString variableName(WorkKind kind)
{
    return u"KOVA_VERROU_"_s + kindKey(kind);
}

// Two texts: FROM RDB$DATABASE vs no FROM, VARCHAR vs nvarchar.
const SqlText EnsureRowSql{"INSERT INTO VERROU (TRAVAIL) SELECT CAST(? AS VARCHAR(20)) FROM RDB$DATABASE"
                           " WHERE NOT EXISTS (SELECT 1 FROM VERROU WHERE TRAVAIL = ?)",
                           "INSERT INTO dbo.VERROU (TRAVAIL) SELECT CAST(? AS nvarchar(20))"
                           " WHERE NOT EXISTS (SELECT 1 FROM dbo.VERROU WHERE TRAVAIL = ?)"};

// Two texts: VARCHAR and TIMESTAMP vs nvarchar and datetime2.
const SqlText CreateTableSql{
    "CREATE TABLE VERROU (TRAVAIL VARCHAR(20) NOT NULL, UTILISATEUR VARCHAR(50), POSTE VARCHAR(100),"
    " DEPUIS TIMESTAMP, CONSTRAINT PK_VERROU PRIMARY KEY (TRAVAIL))",
    "CREATE TABLE dbo.VERROU (TRAVAIL nvarchar(20) NOT NULL, UTILISATEUR nvarchar(50), POSTE nvarchar(100),"
    " DEPUIS datetime2, CONSTRAINT PK_VERROU PRIMARY KEY (TRAVAIL))"};

// Firebird: run through the client library in the NO WAIT transaction.
const char* const FirebirdLockSql =
    "EXECUTE BLOCK (K VARCHAR(20) CHARACTER SET UTF8 = ?, U VARCHAR(50) CHARACTER SET UTF8 = ?,"
    " P VARCHAR(100) CHARACTER SET UTF8 = ?) AS DECLARE R INTEGER; BEGIN"
    " UPDATE VERROU SET UTILISATEUR = :U, POSTE = :P, DEPUIS = CURRENT_TIMESTAMP WHERE TRAVAIL = :K;"
    " R = RDB$SET_CONTEXT('USER_TRANSACTION', 'KOVA_VERROU_' || :K, :U || ASCII_CHAR(31) || :P); END";

const char* const FirebirdHolderSql =
    "SELECT V.MON$VARIABLE_VALUE, T.MON$TIMESTAMP FROM MON$CONTEXT_VARIABLES V"
    " JOIN MON$TRANSACTIONS T ON T.MON$TRANSACTION_ID = V.MON$TRANSACTION_ID"
    " WHERE V.MON$VARIABLE_NAME = ?";

// SQL Server: the application lock, owned by the session, never waited for.
const char* const SqlServerLockSql =
    "SET NOCOUNT ON;\n"
    "DECLARE @r int;\n"
    "EXEC @r = sp_getapplock @Resource = ?, @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = "
    "0;\n"
    "IF @r >= 0\n"
    "  UPDATE dbo.VERROU SET UTILISATEUR = ?, POSTE = ?, DEPUIS = SYSDATETIME() WHERE TRAVAIL = ?;\n"
    "SET NOCOUNT OFF;\n" // the job's later statements count their rows
    "SELECT @r AS R;";
const char* const SqlServerHolderSql =
    "SELECT UTILISATEUR, POSTE, DEPUIS FROM dbo.VERROU WITH (NOLOCK) WHERE TRAVAIL = ?";
const char* const SqlServerReleaseSql = "EXEC sp_releaseapplock @Resource = ?, @LockOwner = 'Session'";

QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[512];
    const ISC_STATUS* p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(u" - "_s);
}

bool isConflict(const ISC_STATUS* status)
{
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && status[i] != isc_arg_end;) {
        const ISC_STATUS type = status[i];
        if (type == isc_arg_gds) {
            const ISC_STATUS code = status[i + 1];
            if (code == isc_lock_conflict || code == isc_deadlock || code == isc_update_conflict ||
                code == isc_lock_timeout)
                return true;
        }
        i += type == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// Input parameters for isc_dsql_execute_immediate, as UTF-8 text.
class TextParameters
{
public:
    explicit TextParameters(const QStringList& values)
    {
        for (const QString& v : values)
            m_bytes << v.toUtf8();
        m_sqlda.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(m_bytes.size()))));
        m_sqlda->version = SQLDA_VERSION1;
        m_sqlda->sqln = m_sqlda->sqld = short(m_bytes.size());
        for (qsizetype i = 0; i < m_bytes.size(); ++i) {
            XSQLVAR& var = m_sqlda->sqlvar[i];
            var.sqltype = SQL_TEXT;
            var.sqlsubtype = 4; // UTF8
            var.sqllen = short(m_bytes[i].size());
            var.sqldata = m_bytes[i].data();
        }
    }
    XSQLDA* sqlda() const { return m_sqlda.get(); }

private:
    struct Free
    {
        void operator()(XSQLDA* p) const { std::free(p); }
    };
    QList<QByteArray> m_bytes;
    std::unique_ptr<XSQLDA, Free> m_sqlda;
};

QString failedText(const QString& driverText)
{
    return u"Le verrou de travail n'a pas pu être posé sur la base. Détail : %1"_s.arg(driverText);
}

} // namespace

WorkHolder batchHolder()
{
    return {u"kova-batch"_s, QSysInfo::machineHostName()};
}

WorkLock::WorkLock(DbRef db, WorkKind kind, WorkHolder me)
    : m_db(std::move(db)), m_kind(kind), m_me(std::move(me))
{
    if (m_me.workstation.isEmpty())
        m_me.workstation = QSysInfo::machineHostName();
    m_me.user = m_me.user.left(50);
    m_me.workstation = m_me.workstation.left(100);
    m_registryKey = m_db.db.connectionName() + u'/' + kindKey(kind);
}

WorkLock::~WorkLock()
{
    release();
}

QString WorkLock::workName(WorkKind kind)
{
    return kind == WorkKind::Punches ? u"Le chargement des pointages"_s : u"Le calcul des présences"_s;
}

QString WorkLock::heldMessage(WorkKind kind, const WorkHolder& holder, const QDateTime& since)
{
    if (holder.user.isEmpty() && holder.workstation.isEmpty())
        return u"%1 est en cours sur un autre poste."_s.arg(workName(kind));
    QString text = u"%1 est en cours sur le poste « %2 », lancé par « %3 »"_s.arg(
        workName(kind), holder.workstation, holder.user);
    if (since.isValid())
        text += u" le %1 à %2"_s.arg(since.toString(u"dd/MM/yyyy"_s), since.toString(u"HH:mm:ss"_s));
    return text + u'.';
}

bool WorkLock::ensureTable(const DbRef& db, DbError* error)
{
    QSqlQuery q(db.db);
    // Fails when the table exists already: then only the rows may be missing.
    q.exec(CreateTableSql.forDialect(db.dialect));
    for (WorkKind kind : {WorkKind::Punches, WorkKind::Computation}) {
        QSqlQuery insert(db.db);
        if (!execSql(insert, EnsureRowSql.forDialect(db.dialect), {kindKey(kind), kindKey(kind)}, error,
                     "WorkLock::ensureTable"))
            return false;
    }
    return true;
}

QString WorkLock::presentSql(Dialect dialect)
{
    // Both rows (the key is TRAVAIL): two less one.
    const QString sql = dialect == Dialect::SqlServer
                            ? u"SELECT COUNT(*) - 1 FROM dbo.VERROU WHERE TRAVAIL IN (N'%1', N'%2')"_s
                            : u"SELECT COUNT(*) - 1 FROM VERROU WHERE TRAVAIL IN ('%1', '%2')"_s;
    return sql.arg(kindKey(WorkKind::Punches), kindKey(WorkKind::Computation));
}

bool WorkLock::ensureRow()
{
    QSqlQuery q(m_db.db);
    DbError error;
    const QVariantList values{kindKey(m_kind), kindKey(m_kind)};
    if (execSql(q, EnsureRowSql.forDialect(m_db.dialect), values, &error, "WorkLock::ensureRow"))
        return true;
    // A database made before the table: add it, then the row.
    if (ensureTable(m_db, &error))
        return true;
    m_message = failedText(error.text);
    return false;
}

WorkLock::Outcome WorkLock::acquire(JobProgress* progress, int waitSeconds)
{
    if (m_held)
        return Outcome::Acquired;
    m_message.clear();
    {
        QMutexLocker lock(&registryMutex);
        auto it = registry().find(m_registryKey);
        if (it != registry().end()) {
            ++it->depth;
            m_held = true;
            return Outcome::Acquired;
        }
    }
    if (!ensureRow())
        return Outcome::Failed;

    QElapsedTimer waited;
    waited.start();
    QString shown;
    for (;;) {
        switch (tryLock()) {
        case Attempt::Taken:
            m_held = true;
            if (!shown.isEmpty() && progress)
                progress->setStep(u"%1 : verrou obtenu."_s.arg(workName(m_kind)));
            return Outcome::Acquired;
        case Attempt::Error:
            return Outcome::Failed;
        case Attempt::Held:
            break;
        }
        WorkHolder holder;
        QDateTime since;
        readHolder(&holder, &since);
        m_message = heldMessage(m_kind, holder, since);
        const bool waitForever = waitSeconds < 0 && progress;
        if (!waitForever && waited.elapsed() >= qint64(std::max(waitSeconds, 0)) * 1000)
            return Outcome::Busy;
        if (progress) {
            const QString step = m_message + u" En attente de la fin de ce travail…"_s;
            if (step != shown)
                progress->setStep(step);
            shown = step;
            if (progress->cancelRequested()) {
                m_message = jobCancelledText();
                return Outcome::Cancelled;
            }
        }
        QThread::msleep(PollMs);
        if (progress && progress->cancelRequested()) {
            m_message = jobCancelledText();
            return Outcome::Cancelled;
        }
    }
}

WorkLock::Attempt WorkLock::tryLock()
{
    if (m_db.dialect == Dialect::SqlServer) {
        QSqlQuery q(m_db.db);
        DbError error;
        if (!execSql(q, QString::fromLatin1(SqlServerLockSql),
                     {variableName(m_kind), m_me.user, m_me.workstation, kindKey(m_kind)}, &error,
                     "WorkLock::tryLock")) {
            m_message = failedText(error.text);
            return Attempt::Error;
        }
        while (!q.isSelect() && q.nextResult()) {
        }
        if (!q.next() || q.value(0).toInt() < 0)
            return Attempt::Held;
        QMutexLocker lock(&registryMutex);
        registry().insert(m_registryKey, {1, 0});
        return Attempt::Taken;
    }

    std::optional<isc_db_handle> handle = firebirdAttachment(m_db.db);
    if (!handle) {
        m_message = failedText(u"connexion Firebird fermée ou inconnue"_s);
        return Attempt::Error;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle transaction = 0;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    if (isc_start_transaction(status, &transaction, 1, &*handle, short(sizeof tpb), tpb)) {
        m_message = failedText(statusText(status));
        return Attempt::Error;
    }
    const TextParameters parameters({kindKey(m_kind), m_me.user, m_me.workstation});
    if (isc_dsql_execute_immediate(status, &*handle, &transaction, 0, FirebirdLockSql, SQL_DIALECT_V6,
                                   parameters.sqlda())) {
        const bool conflict = isConflict(status);
        const QString text = statusText(status);
        ISC_STATUS_ARRAY ignored;
        isc_rollback_transaction(ignored, &transaction);
        if (conflict)
            return Attempt::Held;
        m_message = failedText(text);
        return Attempt::Error;
    }
    QMutexLocker lock(&registryMutex);
    registry().insert(m_registryKey, {1, transaction});
    return Attempt::Taken;
}

void WorkLock::readHolder(WorkHolder* holder, QDateTime* since)
{
    QSqlQuery q(m_db.db);
    q.setForwardOnly(true);
    if (m_db.dialect == Dialect::SqlServer) {
        if (execSql(q, QString::fromLatin1(SqlServerHolderSql), {kindKey(m_kind)}, nullptr,
                    "WorkLock::readHolder") &&
            q.next()) {
            *holder = {q.value(0).toString(), q.value(1).toString()};
            *since = fromDbDateTime(q.value(2));
        }
        return;
    }
    // Read in a transaction of its own, so that each try sees a fresh snapshot.
    if (execSql(q, QString::fromLatin1(FirebirdHolderSql), {variableName(m_kind)}, nullptr,
                "WorkLock::readHolder") &&
        q.next()) {
        const QStringList parts = q.value(0).toString().split(QChar(31));
        *holder = {parts.value(0), parts.value(1)};
        *since = fromDbDateTime(q.value(1));
    }
}

void WorkLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    QMutexLocker lock(&registryMutex);
    auto it = registry().find(m_registryKey);
    if (it == registry().end())
        return;
    if (--it->depth > 0)
        return;
    const Held held = *it;
    registry().erase(it);
    lock.unlock();
    if (m_db.dialect == Dialect::SqlServer) {
        QSqlQuery q(m_db.db);
        // A failure leaves the lock to the end of the session, which ends with the job's connection.
        execSql(q, QString::fromLatin1(SqlServerReleaseSql), {variableName(m_kind)}, nullptr,
                "WorkLock::release");
        return;
    }
    isc_tr_handle transaction = held.transaction;
    ISC_STATUS_ARRAY status;
    // Rolled back: the row keeps no trace, and a failure here means the attachment is gone.
    isc_rollback_transaction(status, &transaction);
}

QList<std::pair<QString, QString>> WorkLock::sqlServerTexts()
{
    return {{u"WorkLock_create"_s, CreateTableSql.forDialect(Dialect::SqlServer)},
            {u"WorkLock_row"_s, EnsureRowSql.forDialect(Dialect::SqlServer)},
            {u"WorkLock_lock"_s, QString::fromLatin1(SqlServerLockSql)},
            {u"WorkLock_holder"_s, QString::fromLatin1(SqlServerHolderSql)},
            {u"WorkLock_release"_s, QString::fromLatin1(SqlServerReleaseSql)}};
}

} // namespace kova
