#pragma once

#include "attendance/screens/TF_POINTAGE.h"

#include <functional>

namespace kova {

// The attendance screen for the main window's tab, for the kind of the shared connection,
// with its print commands and its spreadsheet commands wired.
QWidget* createAttendanceScreen(TData1& data1, QWidget* parent);

// The day's board of "ACCUEIL"; a double click on a listed row shows that day in the
// attendance screen that `openAttendance` opens (or brings forward).
QWidget* createHomeBoard(TData1& data1, QWidget* parent, std::function<QWidget*()> openAttendance);

} // namespace kova
