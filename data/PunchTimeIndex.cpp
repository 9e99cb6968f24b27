/*
 * Declares one index on POINTAGE as a test query and a create statement per database, for ensure()
 * to create and sqlServerTexts() to list.
 */
#include "data/PunchTimeIndex.h"

#include "data/SchemaParts.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The same definition as the schema scripts; the system tables differ.
const SchemaPart Parts[] = {
    {"IX_POINTAGE_TEMPS",
     {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_TEMPS'",
      "SELECT COUNT(*) FROM sys.indexes WHERE name = N'IX_POINTAGE_TEMPS' AND object_id = "
      "OBJECT_ID(N'dbo.POINTAGE')"},
     {"CREATE INDEX IX_POINTAGE_TEMPS ON POINTAGE (TEMPS)",
      "CREATE INDEX IX_POINTAGE_TEMPS ON dbo.POINTAGE (TEMPS)"}},
};

} // namespace

bool PunchTimeIndex::ensure(const DbRef& db, DbError* error)
{
    // PunchIndexes declares an index of the same name; both test by name, so whichever runs second
    // finds it and creates nothing.
    return ensureSchemaParts(db, Parts, error, "PunchTimeIndex::ensure");
}

QList<std::pair<QString, QString>> PunchTimeIndex::sqlServerTexts()
{
    return schemaPartsSqlServerTexts(u"PunchTimeIndex"_s, Parts);
}

} // namespace kova
