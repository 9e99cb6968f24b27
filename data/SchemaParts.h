#pragma once

#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// One object a database made before it was added must gain on connect: how to tell that
// it is there, and how to make it. A part with no text for a kind does not exist on that
// kind.
struct SchemaPart
{
    const char* name;
    SqlText exists;
    SqlText create;
};

// Makes each missing part, in order; running it again changes nothing.
bool ensureSchemaParts(const DbRef& db, std::span<const SchemaPart> parts, DbError* error,
                       const char* function);
// The SQL Server statements of the parts, by name ("<prefix>_<part>_exists" / "_create"),
// for the syntax check.
QList<std::pair<QString, QString>> schemaPartsSqlServerTexts(const QString& prefix,
                                                             std::span<const SchemaPart> parts);

// Adds the parts' existence questions for the kind to checks.
void appendSchemaChecks(QList<QString>& checks, Dialect dialect, std::span<const SchemaPart> parts);
// The checks (each a query of one count, above zero when its part is there) as one
// statement of one row.
QString schemaChecksSql(Dialect dialect, const QList<QString>& checks);
// Asks every check in one round of the statement above: true only when every part is
// there. False when one is missing or the statement fails (it reads a table that a
// database made before it lacks): the caller then upgrades part by part as usual.
bool schemaChecksPass(const DbRef& db, const QList<QString>& checks);

} // namespace kova
