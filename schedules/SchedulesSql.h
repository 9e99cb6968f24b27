#pragma once

#include "ui/list/ListDefinition.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace kova::schedules {

// Built-in rows that the screens protect.
inline const QString Matin = u"Matin"_s;
inline const QString Soire = u"Soire"_s;
inline const QString MatinSoire = u"Matin_Soire"_s;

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
