/*
 * Holds the two POINTAGE indexes as data, a test query and a create statement for each database,
 * and gives the same array to creation, to parts() and to the SQL Server listing. The empty SQL
 * Server texts of the descending index make ensureSchemaParts() and the listing skip it there.
 */
#include "data/PunchIndexes.h"

#include "data/SchemaParts.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The same definitions as the schema scripts; the system tables differ.
const SchemaPart Parts[] = {
    {"descending",
     {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_DESC'", ""},
     {"CREATE DESCENDING INDEX IX_POINTAGE_DESC ON POINTAGE (MATRICULE, TEMPS)", ""}},
    {"IX_POINTAGE_TEMPS",
     {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_TEMPS'",
      "SELECT COUNT(*) FROM sys.indexes WHERE name = N'IX_POINTAGE_TEMPS' AND object_id = "
      "OBJECT_ID(N'dbo.POINTAGE')"},
     {"CREATE INDEX IX_POINTAGE_TEMPS ON POINTAGE (TEMPS)",
      "CREATE INDEX IX_POINTAGE_TEMPS ON dbo.POINTAGE (TEMPS)"}},
};

} // namespace

std::span<const SchemaPart> PunchIndexes::parts()
{
    // The span points at a static array, so it stays valid after the call.
    return Parts;
}

bool PunchIndexes::ensure(const DbRef& db, DbError* error)
{
    return ensureSchemaParts(db, Parts, error, "PunchIndexes::ensure");
}

QList<std::pair<QString, QString>> PunchIndexes::sqlServerTexts()
{
    return schemaPartsSqlServerTexts(u"PunchIndexes"_s, Parts);
}

} // namespace kova
