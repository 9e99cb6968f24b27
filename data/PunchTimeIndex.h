#pragma once

#include "data/Sql.h"

#include <QList>
#include <QString>

#include <utility>

namespace kova {

// POINTAGE's index on TEMPS: the punches of a span of time, whoever's they are (the
// duplicate test of new punches, the reach days, the days of everyone), read without
// scanning the table.
class PunchTimeIndex
{
public:
    // Adds the index to a database made before it; running it again changes nothing.
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
