#include "TF_POINTAGE.h"

#include "TData1.h"

namespace kova {

TF_POINTAGE::TF_POINTAGE(TData1& data1, QWidget* parent) : AttendanceScreen(data1, Dialect::Firebird, parent) {}

TF_POINTAGE_MSSQL::TF_POINTAGE_MSSQL(TData1& data1, QWidget* parent)
    : AttendanceScreen(data1, Dialect::SqlServer, parent)
{}

QWidget* createAttendanceScreen(TData1& data1, QWidget* parent)
{
    if (data1.dialect() == Dialect::SqlServer)
        return new TF_POINTAGE_MSSQL(data1, parent);
    return new TF_POINTAGE(data1, parent);
}

} // namespace kova
