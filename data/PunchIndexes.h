#pragma once

#include "data/Sql.h"

namespace kova {

// The indexes of the punches that the daily computation reads by: on Firebird a
// descending index on (MATRICULE, TEMPS), so the latest punch before an instant is one
// probe (an ascending index only serves MIN). SQL Server reads its primary key backwards
// and needs none.
class PunchIndexes
{
public:
    // Adds the missing indexes to a database made before them; running it again changes
    // nothing.
    static bool ensure(const DbRef& db, DbError* error = nullptr);
};

} // namespace kova
