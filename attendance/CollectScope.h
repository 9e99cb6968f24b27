#pragma once

#include "attendance/ComputeScope.h"
#include "data/Sql.h"
#include "devices/Punch.h"

#include <QList>

#include <optional>
#include <utility>

namespace kova {

// The staff-days new punches touch: per staff member, the first to the last day of its
// punches.
QList<StaffDays> touchedStaffDays(const QList<Punch>& added);

// The months MOIS_A_RECALCULER marks, as whole months of every staff member, and the
// rows read, so that they and only they are deleted once recomputed (rows `except` lists
// are left out of both).
struct MarkedMonths
{
    QList<StaffDays> days;
    QList<int> ids;
};
std::optional<MarkedMonths> readMarkedMonths(const DbRef& db, const QList<int>& except, DbError* error);
bool clearMarkedMonths(const DbRef& db, const QList<int>& ids, DbError* error);
// Marks the days given (their months, for every staff member) and returns the rows made:
// punches about to be stored mark their own days, so that a round that dies between
// their commit and their recomputation leaves them to the next one.
std::optional<QList<int>> markDays(const DbRef& db, const QList<StaffDays>& days, DbError* error);

// The statements, by name, for the checks of both kinds.
QList<std::pair<QString, QString>> collectScopeSqlServerTexts();

// The (year, month) pairs of the punches' moments, ascending.
QList<std::pair<int, int>> monthsOf(const QList<Punch>& punches);
// Those of `months` that hold a row of POINTAGE, placeholders included (each looked up
// by the index on TEMPS, not by a scan of the table).
std::optional<QList<std::pair<int, int>>>
monthsHoldingPunches(const DbRef& db, const QList<std::pair<int, int>>& months, DbError* error);

// Whole months of every staff member for the (year, month) pairs of `after` that
// `before` lacks: the fill gives every staff member a placeholder there.
QList<StaffDays> newMonths(const QList<std::pair<int, int>>& before, const QList<std::pair<int, int>>& after);

// The days a scope covers, one per staff member and day (an empty matricule counts once).
int scopeDays(const QList<StaffDays>& days);

} // namespace kova
