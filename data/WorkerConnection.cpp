#include "data/WorkerConnection.h"

#include "data/DbWatchdog.h"

#include <QAtomicInt>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
QAtomicInt workerCounter;
}

WorkerConnection::WorkerConnection(const QString& sourceConnection, Dialect dialect)
    : m_name(u"job_%1"_s.arg(workerCounter.fetchAndAddRelaxed(1))), m_dialect(dialect)
{
    // The overload taking a name is the one meant for another thread.
    QSqlDatabase::cloneDatabase(sourceConnection, m_name);
}

WorkerConnection::~WorkerConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        DbWatchdog::abortIfServerLost(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool WorkerConnection::open(DbError* error, int timeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QString silent;
    if (db.isValid() && !DbWatchdog::serverAnswers(db, timeoutSeconds, &silent)) {
        if (error)
            *error = {silent, db.databaseName(), u"WorkerConnection::open"_s};
        return false;
    }
    if (db.isValid() && db.open())
        return true;
    if (error)
        *error = {db.lastError().text(), db.databaseName(), u"WorkerConnection::open"_s};
    return false;
}

DbRef WorkerConnection::ref() const
{
    return {QSqlDatabase::database(m_name, false), m_dialect};
}

} // namespace kova
