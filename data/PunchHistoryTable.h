#pragma once

#include "data/SchemaParts.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// The audit table of the punches (POINTAGE_HISTORIQUE): who typed, deleted or loaded
// punches, when and why. Its rows are only ever added: a trigger refuses their update
// and their deletion on both kinds of database.
class PunchHistoryTable
{
public:
    // Adds the table, its index and its trigger to a database made before them. Each part
    // is added only when it is missing, so running it again changes nothing.
    // What ensure() makes, for the connection's one check.
    static std::span<const SchemaPart> parts();
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
