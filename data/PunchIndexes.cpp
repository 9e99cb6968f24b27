#include "data/PunchIndexes.h"

#include "data/SchemaParts.h"

namespace kova {

namespace {

// The same definition as the Firebird schema script; no SQL Server text: none there.
const SchemaPart Parts[] = {
    {"descending",
     {"SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_POINTAGE_DESC'", ""},
     {"CREATE DESCENDING INDEX IX_POINTAGE_DESC ON POINTAGE (MATRICULE, TEMPS)", ""}},
};

} // namespace

bool PunchIndexes::ensure(const DbRef& db, DbError* error)
{
    return ensureSchemaParts(db, Parts, error, "PunchIndexes::ensure");
}

} // namespace kova
