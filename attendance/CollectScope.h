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
// last row read (0: none), so that the rows read and only they are deleted afterwards.
struct MarkedMonths
{
    QList<StaffDays> days;
    int lastId = 0;
};
std::optional<MarkedMonths> readMarkedMonths(const DbRef& db, DbError* error);
bool clearMarkedMonths(const DbRef& db, int lastId, DbError* error);

// Whole months of every staff member for the (year, month) pairs of `after` that
// `before` lacks: the fill gives every staff member a placeholder there.
QList<StaffDays> newMonths(const QList<std::pair<int, int>>& before, const QList<std::pair<int, int>>& after);

// The days a scope covers, one per staff member and day (an empty matricule counts once).
int scopeDays(const QList<StaffDays>& days);

} // namespace kova
