#pragma once

namespace kova {

class AttendanceScreen;
class TData1;

// The spreadsheet commands of the attendance screen: "Import" of punches on the page
// "RESULTAT", and "Transfert vers Excel" of the monthly and the daily grids.
void wireAttendanceSheets(AttendanceScreen& screen, TData1& data1);

} // namespace kova
