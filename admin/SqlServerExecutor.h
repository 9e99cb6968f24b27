#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace kova {

// Where a server-level action connects: the server, the database ("master" for work on
// the server itself) and the login.
struct SqlServerTarget
{
    QString server;
    QString database;
    QString user;
    QString password;
};

using SqlRows = QList<QVariantList>;

// Every statement that the administration of SQL Server sends (archives, creation,
// repair, configuration) goes through one executor. The program's executor opens a
// connection of its own on the calling thread; tests put a recorder in its place. Values
// travel as positional parameters ("?"); names that must be spliced are quoted first.
class SqlServerExecutor
{
public:
    virtual ~SqlServerExecutor() = default;
    // Opens the connection; false with the driver's text.
    virtual bool open(const SqlServerTarget& target, QString* error) = 0;
    // Runs one batch; `rows` (when given) receives the rows of its first result set.
    virtual bool exec(const QString& sql, const QVariantList& values, SqlRows* rows, QString* error) = 0;
    virtual void close() = 0;
};

// Closes the executor when it leaves scope.
class SqlServerSession
{
public:
    explicit SqlServerSession(SqlServerExecutor& executor) : m_executor(executor) {}
    ~SqlServerSession()
    {
        if (m_open)
            m_executor.close();
    }
    SqlServerSession(const SqlServerSession&) = delete;
    SqlServerSession& operator=(const SqlServerSession&) = delete;

    bool open(const SqlServerTarget& target, QString* error)
    {
        m_open = m_executor.open(target, error);
        return m_open;
    }
    bool exec(const QString& sql, const QVariantList& values = {}, SqlRows* rows = nullptr,
              QString* error = nullptr)
    {
        return m_executor.exec(sql, values, rows, error);
    }

private:
    SqlServerExecutor& m_executor;
    bool m_open = false;
};

// The program's executor: QODBC through FreeTDS, one connection at a time, on the thread
// that opens it.
class OdbcSqlServerExecutor : public SqlServerExecutor
{
public:
    ~OdbcSqlServerExecutor() override;
    bool open(const SqlServerTarget& target, QString* error) override;
    bool exec(const QString& sql, const QVariantList& values, SqlRows* rows, QString* error) override;
    void close() override;

private:
    QString m_connection;
};

} // namespace kova
