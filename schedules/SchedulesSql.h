#pragma once

#include "ListDefinition.h"

#include <QStringList>

namespace kova::schedules {

// Built-in rows that the screens protect.
inline const QString Matin = QStringLiteral("Matin");
inline const QString Soire = QStringLiteral("Soire");
inline const QString MatinSoire = QStringLiteral("Matin_Soire");

bool isBuiltInTiming(const QString& name);

// Time of day as the screens show it: "HH:MM:SS".
QString timeText(const QVariant& value);

// The lists of the three screens. The schedules' WEEKDAY display follows `dialect`.
ListDefinition timingListDefinition(Dialect dialect);
ListDefinition typeTimingListDefinition();
// Lines of the type given by the select's parameter ":TYPE_TIMING1".
ListDefinition typeTimingLigListDefinition();
ListDefinition holidaysListDefinition();

// Names of every schedule, for the line editor's drop-down list.
QStringList timingNames(const QSqlDatabase& db, Dialect dialect, DbError* error = nullptr);

} // namespace kova::schedules
