#pragma once

#include "data/Sql.h"

#include <QDateTime>

namespace kova::bench {

// `minutes` after midnight of `day`, as a wall-clock value.
QDateTime at(const QDate& day, int minutes);

// N staff from 2025-01-01, half "JOUR" and half "Matin_Soire"; M months of two to four
// punches a day, none on about one day in ten. Returns the punches made, or -1.
int makeCompany(const QSqlDatabase& db, int staff, int months, DbError* error);

} // namespace kova::bench
