/*
 * Both constructors only forward the database holder and their SQL dialect to AttendanceScreen,
 * which does the rest.
 */
#include "attendance/screens/TF_POINTAGE.h"

#include "data/TData1.h"

namespace kova {

TF_POINTAGE::TF_POINTAGE(TData1& data1, QWidget* parent) : AttendanceScreen(data1, Dialect::Firebird, parent)
{}

TF_POINTAGE_MSSQL::TF_POINTAGE_MSSQL(TData1& data1, QWidget* parent)
    : AttendanceScreen(data1, Dialect::SqlServer, parent)
{}

} // namespace kova
