#include "admin/SqlServerExecutor.h"

#include "data/Sql.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Gives each open() its own name, since Qt shares connection names across the whole process.
QAtomicInt counter;

} // namespace

OdbcSqlServerExecutor::~OdbcSqlServerExecutor()
{
    close();
}

bool OdbcSqlServerExecutor::open(const SqlServerTarget& target, QString* error)
{
    close();
    m_connection = u"kova_sqlserver_admin_%1"_s.arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QODBC"_s, m_connection);
    // "." is this machine's default instance.
    const QString server = target.server == u"." ? u"127.0.0.1"_s : target.server;
    db.setDatabaseName(sqlServerConnectionString(server, target.database, target.user, target.password));
    db.setConnectOptions(u"SQL_ATTR_LOGIN_TIMEOUT=10"_s);
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    close();
    return false;
}

bool OdbcSqlServerExecutor::exec(const QString& sql, const QVariantList& values, SqlRows* rows,
                                 QString* error)
{
    if (m_connection.isEmpty() || !QSqlDatabase::contains(m_connection)) {
        if (error)
            *error = u"Pas de connexion au serveur SQL Server."_s;
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    if (!rows)
        return true;
    rows->clear();
    // The first result set with columns; counts of earlier statements come before it.
    while (!query.isSelect() && query.nextResult()) {
    }
    while (query.isSelect() && query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows->append(row);
    }
    return true;
}

void OdbcSqlServerExecutor::close()
{
    if (m_connection.isEmpty())
        return;
    // The inner block destroys the handle before removeDatabase, which warns about connections
    // still in use.
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_connection.clear();
}

} // namespace kova
