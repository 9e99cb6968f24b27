#pragma once

#include "data/Sql.h"

#include <QString>

namespace kova {

// A connection of its own for a job's worker thread, opened from the parameters of an
// existing connection (the shared C1). Create, open, use and destroy it on the worker
// thread: a connection belongs to the thread that opened it.
class WorkerConnection
{
public:
    WorkerConnection(const QString& sourceConnection, Dialect dialect);
    ~WorkerConnection();
    WorkerConnection(const WorkerConnection&) = delete;
    WorkerConnection& operator=(const WorkerConnection&) = delete;

    // A server that does not answer the attach within `timeoutSeconds` is named in `error`.
    bool open(DbError* error, int timeoutSeconds = 60);
    DbRef ref() const;

private:
    QString m_name;
    Dialect m_dialect;
};

} // namespace kova
