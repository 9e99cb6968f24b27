#pragma once

#include "reports/core/PreparedReport.h"

namespace kova::reports {

// Writes the report's table to an XLSX workbook of one sheet: the title lines, the
// column headers, one line per printed row with the same grounds (numbers stored as
// numbers, date-times as date-times) and the total line, whose sums are formulas
// carrying their value. The file is replaced whole or not at all.
bool exportXlsx(const PreparedReport& report, const QString& file, QString* error);

} // namespace kova::reports
