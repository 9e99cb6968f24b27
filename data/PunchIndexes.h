#pragma once

#include "data/SchemaParts.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// The indexes the punches are read by, beside their key (MATRICULE, TEMPS):
// - on Firebird a descending index on (MATRICULE, TEMPS), so the latest punch before an
//   instant is one probe (an ascending index only serves MIN); SQL Server reads its
//   primary key backwards and needs none;
// - an index on TEMPS: the punches of a span of time, whoever's they are (the duplicate
//   test of new punches, the collector's reach days, a pushed batch's span).
class PunchIndexes
{
public:
    // Adds the missing indexes to a database made before them; running it again changes
    // nothing.
    // What ensure() makes, for the connection's one check.
    static std::span<const SchemaPart> parts();
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
