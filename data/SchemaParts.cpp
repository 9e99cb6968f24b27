/*
 * Adds to a database the schema parts it lacks, and can test many parts in a single query.
 * ensureSchemaParts() tests and creates one part at a time; appendSchemaChecks() gathers the tests
 * of one or more lists, which schemaChecksPass() runs joined by schemaChecksSql(). An empty test
 * text means that the part does not apply to that dialect.
 */
#include "data/SchemaParts.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kova {

bool ensureSchemaParts(const DbRef& db, std::span<const SchemaPart> parts, DbError* error,
                       const char* function)
{
    for (const SchemaPart& part : parts) {
        const QString exists = part.exists.forDialect(db.dialect);
        if (exists.isEmpty())
            continue;
        QSqlQuery q(db.db);
        if (!execSql(q, exists, {}, error, function))
            return false;
        const bool present = q.next() && q.value(0).toInt() > 0;
        // Releases the test's result before the CREATE or ALTER, which an open read could hold up.
        q.finish();
        if (!present && !execSql(q, part.create.forDialect(db.dialect), {}, error, function))
            return false;
    }
    return true;
}

QList<std::pair<QString, QString>> schemaPartsSqlServerTexts(const QString& prefix,
                                                             std::span<const SchemaPart> parts)
{
    QList<std::pair<QString, QString>> texts;
    for (const SchemaPart& part : parts) {
        if (*part.exists.sqlServer == '\0')
            continue;
        const QString name = prefix + u"_"_s + QString::fromLatin1(part.name);
        texts.append({name + u"_exists"_s, part.exists.forDialect(Dialect::SqlServer)});
        texts.append({name + u"_create"_s, part.create.forDialect(Dialect::SqlServer)});
    }
    return texts;
}

void appendSchemaChecks(QList<QString>& checks, Dialect dialect, std::span<const SchemaPart> parts)
{
    for (const SchemaPart& part : parts) {
        const QString exists = part.exists.forDialect(dialect);
        if (!exists.isEmpty())
            checks.append(exists);
    }
}

// Each check becomes one column, so it must return a single value. An empty list would give
// "SELECT ()", which is why schemaChecksPass() returns before calling this.
QString schemaChecksSql(Dialect dialect, const QList<QString>& checks)
{
    // Two texts: a row needs FROM RDB$DATABASE on Firebird, no FROM on SQL Server.
    QString sql = u"SELECT ("_s + checks.join(u"),\n ("_s) + u')';
    if (dialect != Dialect::SqlServer)
        sql += u" FROM RDB$DATABASE"_s;
    return sql;
}

bool schemaChecksPass(const DbRef& db, const QList<QString>& checks)
{
    if (checks.isEmpty())
        return true;
    QSqlQuery q(db.db);
    q.setForwardOnly(true);
    // A query that fails gives the same false as a missing part, with no error reported.
    if (!q.exec(schemaChecksSql(db.dialect, checks)) || !q.next())
        return false;
    for (qsizetype i = 0; i < checks.size(); ++i)
        if (q.value(int(i)).toInt() <= 0)
            return false;
    return true;
}

} // namespace kova
