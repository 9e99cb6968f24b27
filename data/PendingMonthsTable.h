#pragma once

#include "data/SchemaParts.h"
#include "data/Sql.h"

#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace kova {

// Days whose results an edit made stale (MOIS_A_RECALCULER): the triggers on the
// schedules, the schedule types' lines, the holidays and the leave add one row per
// edited row, DEBUT to FIN (NULL: open on that side; both NULL for a schedule, which may
// be used on any day). The collector recomputes their months and deletes the rows.
class PendingMonthsTable
{
public:
    // Adds the table and its triggers to a database made before them; running it again
    // changes nothing.
    // What ensure() makes, for the connection's one check.
    static std::span<const SchemaPart> parts();
    static bool ensure(const DbRef& db, DbError* error = nullptr);
    // The SQL Server statements, by name, for the syntax check.
    static QList<std::pair<QString, QString>> sqlServerTexts();
};

} // namespace kova
