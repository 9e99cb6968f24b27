#pragma once

#include <QDateTime>
#include <QString>

namespace kova::bench {

// Row r of the punch workbooks: staff member r % staff + 1, four punches a day (07:5x, 12:0x,
// 13:0x, 17:0x).
QDateTime punchOf(int r, int staff);

// An XLSX workbook of rows punch rows under a heading row: the staff number (a number cell) and
// the date-time (a number cell under a date format), as libxlsxwriter writes them.
bool makePunchWorkbook(const QString& path, int rows, int staff);

} // namespace kova::bench
