#pragma once

#include "attendance/screens/AttendanceScreen.h"

namespace kova {

// The attendance screen on a Firebird database.
class TF_POINTAGE : public AttendanceScreen
{
    Q_OBJECT
public:
    explicit TF_POINTAGE(TData1& data1, QWidget* parent = nullptr);
};

// The attendance screen on a SQL Server database.
class TF_POINTAGE_MSSQL : public AttendanceScreen
{
    Q_OBJECT
public:
    explicit TF_POINTAGE_MSSQL(TData1& data1, QWidget* parent = nullptr);
};

} // namespace kova
