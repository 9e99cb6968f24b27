#pragma once

#include "data/Sql.h"
#include "ui/list/ListDefinition.h"

#include <QSqlDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kova::staff {

// The staff register: every row of EFFECTIF in employee-number order.
ListDefinition staffListDefinition();
// The leave of one employee (select parameter :MATRICULE), with the day count N_JOUR.
ListDefinition leaveListDefinition();

// Schedule type of one staff row, as "Regroupement" sets it.
extern const SqlText SetStaffTypeSql;

// The values the staff editor offers.
QStringList establishments(const QSqlDatabase& db, Dialect dialect, DbError* error = nullptr);
QStringList departments(const QSqlDatabase& db, Dialect dialect, const QString& establishment,
                        DbError* error = nullptr);
QStringList deviceNumberList(const QSqlDatabase& db, Dialect dialect, DbError* error = nullptr);
QStringList scheduleTypes(const QSqlDatabase& db, Dialect dialect, DbError* error = nullptr);

// The schedule type every new staff member receives.
inline const QString DefaultScheduleType = u"Matin_Soire"_s;

} // namespace kova::staff
