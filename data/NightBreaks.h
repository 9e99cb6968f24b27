#pragma once

#include "data/Sql.h"

namespace kova {

// The statement that puts right the derived break of schedules saved before breaks after
// midnight were placed on the next day, per database kind.
const SqlText& nightBreaksSql();
// A query of one count: 1 when no schedule's break is left to move, 0 otherwise.
const SqlText& nightBreaksPlacedSql();

// Moves to the next day the derived break (DEBUT_BREAK_TIME_C, FIN_BREAK_TIME_C) of every
// schedule whose window runs past midnight and whose break, still on the reference day,
// starts earlier in the day than the window, as the save rule now places it. A break
// placed already no longer matches, so a second run changes nothing. Returns the number
// of schedules changed, -1 on failure.
int placeNightBreaks(const DbRef& db, DbError* error = nullptr);

} // namespace kova
