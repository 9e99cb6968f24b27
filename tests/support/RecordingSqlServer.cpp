/*
 * Plays a SQL Server connection by logging each request and letting the test's script supply
 * results. An open fixes the database name that later statements are logged with, until a close.
 * One mutex guards the logs and the connection state.
 */
#include "tests/support/RecordingSqlServer.h"

using namespace Qt::StringLiterals;

namespace kova::test {

bool RecordingSqlServer::open(const SqlServerTarget& target, QString* error)
{
    QMutexLocker lock(&m_mutex);
    connections << u"open %1/%2 as %3"_s.arg(target.server, target.database, target.user);
    passwords << target.password;
    if (!openError.isEmpty()) {
        if (error)
            *error = openError;
        return false;
    }
    m_database = target.database;
    m_open = true;
    return true;
}

bool RecordingSqlServer::exec(const QString& sql, const QVariantList& values, SqlRows* rows, QString* error)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open) {
        if (error)
            *error = u"not connected"_s;
        return false;
    }
    statements << Statement{m_database, sql, values};
    if (rows)
        rows->clear();
    SqlRows ignored;
    // The script runs with the mutex held, so it must not call this object's methods; `ignored`
    // gives it a row target when the caller passed none.
    return !answer || answer(sql, values, rows ? rows : &ignored, error);
}

void RecordingSqlServer::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_open)
        connections << u"close"_s;
    m_open = false;
}

QStringList RecordingSqlServer::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList all;
    for (const Statement& s : statements)
        all << s.sql;
    return all;
}

QList<std::pair<QString, QString>> RecordingSqlServer::namedTexts(const QString& prefix) const
{
    QList<std::pair<QString, QString>> named;
    // texts() locks the mutex itself, so holding it here would deadlock. Prefix "job" names the
    // first statement job_000.
    const QStringList all = texts();
    for (int i = 0; i < all.size(); ++i)
        named.append({u"%1_%2"_s.arg(prefix).arg(i, 3, 10, QLatin1Char('0')), all[i]});
    return named;
}

} // namespace kova::test
