#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kova {

using namespace Qt::StringLiterals;

enum class Dialect
{
    Firebird,
    SqlServer
};

// Provider names of the shared connection, as the rest of the program tests them.
inline const QString ProviderFirebird = u"InterBase"_s;
inline const QString ProviderSqlServer = u"SQL Server"_s;

// "SQL Server" means SQL Server; any other provider is Firebird.
inline Dialect dialectOfProvider(const QString& providerName)
{
    return providerName == ProviderSqlServer ? Dialect::SqlServer : Dialect::Firebird;
}

// A statement's text for each database kind: one text where both dialects read it the
// same, a pair side by side where they differ (each pair says why).
struct SqlText
{
    constexpr SqlText() = default;
    constexpr SqlText(const char* both) : firebird(both), sqlServer(both) {}
    constexpr SqlText(const char* firebirdText, const char* sqlServerText)
        : firebird(firebirdText), sqlServer(sqlServerText)
    {}
    const char* firebird = nullptr;
    const char* sqlServer = nullptr;
    QString forDialect(Dialect d) const
    {
        return QString::fromUtf8(d == Dialect::SqlServer ? sqlServer : firebird);
    }
};

// A failed database step: the driver's text, the statement and where it ran.
struct DbError
{
    QString text;
    QString statement;
    QString function; // for tests and logs; never shown to the user
    bool isSet() const { return !text.isEmpty(); }
    // What the user reads behind the message: the driver's text and the statement.
    QString detail() const { return statement.isEmpty() ? text : text + u"\n\n"_s + statement; }
    // The server could not write the database because its disk is full.
    bool isDiskFull() const { return isDiskFullText(text); }
    // "Le disque de la base de données est plein (<file>)"; empty when it is not that.
    QString diskFullMessage() const;

    // The system's words for a full disk (or an exceeded quota) in a driver's or a
    // file's error text.
    static bool isDiskFullText(const QString& systemText);
};

// A file that could not be written: "Le disque du dossier <folder> est plein" when the
// system's text says so or the folder's volume has (almost) no room left, else `otherwise`. For QFile,
// QSaveFile and the libraries' writers.
QString fileWriteFailure(const QString& path, const QString& systemText, const QString& otherwise);

// An ODBC connection-string value in braces with "}" doubled: no character of a value
// can add a keyword.
QString odbcValue(const QString& value);

// The connection string of a SQL Server database through FreeTDS's ODBC driver.
QString sqlServerConnectionString(const QString& server, const QString& database, const QString& user,
                                  const QString& password);

// Conditions on a query's columns, each naming a column and the values it may hold (one
// of them). The query's owner places them (appliedTo) with the alias of its columns; the
// values travel as parameters, cast wide so that a value longer than its column matches
// nothing instead of failing. Column names come from the program, never from the user.
class SqlFilter
{
public:
    // How the conditions join the statement: as its WHERE, or AND-ed to the one it has.
    enum class Clause
    {
        Where,
        And
    };

    // `nullAsEmpty`: a null column reads as '', so that an empty value selects it. No
    // value at all selects no row.
    SqlFilter& add(const QString& column, const QStringList& values, bool nullAsEmpty = false);
    bool isEmpty() const { return m_conditions.isEmpty(); }
    // "P.MATRICULE = CAST(? AS VARCHAR(320)) AND COALESCE(P.MOIS, '') IN (...)".
    QString condition(Dialect dialect, const QString& alias) const;
    QVariantList values() const;
    // `sql` with the conditions before its last "\nORDER BY" (at its end without one).
    QString appliedTo(QString sql, Dialect dialect, const QString& alias, Clause clause) const;

private:
    struct Condition
    {
        QString column;
        QStringList values;
        bool nullAsEmpty = false;
    };
    QList<Condition> m_conditions;
};

// A connection and its database kind, as the GUI-free routines receive it.
struct DbRef
{
    QSqlDatabase db;
    Dialect dialect = Dialect::Firebird;
};

// Date-times travel as zone-less wall-clock values: a local time in a daylight-saving
// gap would be invalid and stored as NULL.
QVariant toDbDateTime(const QDateTime& wallClock);
QDateTime fromDbDateTime(const QVariant& value);

// Prepares and runs one statement with positional values; fills `error` on failure.
bool execSql(QSqlQuery& query, const QString& sql, const QVariantList& values, DbError* error,
             const char* function);

// Rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool isActive() const { return m_active; }
    bool commit(DbError* error = nullptr);

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace kova
