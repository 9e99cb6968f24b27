#pragma once

#include "attendance/screens/TF_POINTAGE.h"

namespace kova {

// The attendance screen for the main window's tab, for the kind of the shared connection,
// with its print commands and its spreadsheet commands wired.
QWidget* createAttendanceScreen(TData1& data1, QWidget* parent);

} // namespace kova
