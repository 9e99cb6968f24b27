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

} // namespace kova
