#pragma once

#include "admin/SqlServerExecutor.h"

#include <QMutex>
#include <QStringList>

#include <functional>

namespace kova::test {

// Stands in for SQL Server: records every connection and statement, and answers from
// the test's script. Thread-safe, since jobs may run on a worker thread.
class RecordingSqlServer : public SqlServerExecutor
{
public:
    struct Statement
    {
        QString database; // the database of the connection it ran on
        QString sql;
        QVariantList values;
    };

    // "open <server>/<database> as <user>", "close"; statements are kept apart.
    QStringList connections;
    QList<Statement> statements;
    // Passwords given to open(), for checks that they went nowhere else.
    QStringList passwords;

    // Refuse to open (with this error) when set.
    QString openError;
    // Answers a statement: its rows, or false with an error. By default every statement
    // succeeds without rows.
    std::function<bool(const QString& sql, const QVariantList& values, SqlRows* rows, QString* error)> answer;

    bool open(const SqlServerTarget& target, QString* error) override;
    bool exec(const QString& sql, const QVariantList& values, SqlRows* rows, QString* error) override;
    void close() override;

    QStringList texts() const;
    // The statements as named texts for checkSqlServerTexts().
    QList<std::pair<QString, QString>> namedTexts(const QString& prefix) const;

private:
    mutable QMutex m_mutex;
    QString m_database;
    bool m_open = false;
};

} // namespace kova::test
