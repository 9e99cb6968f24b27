#pragma once

#include "reports/core/PreparedReport.h"

class QPrinter;

namespace kova::reports {

// The printer set for a report: its page size and orientation, no margin (the report
// carries its own), the whole paper as the drawing area.
void preparePrinter(QPrinter& printer, const PreparedReport& report);

// Prints the pages the printer's range asks for (all by default), each scaled to fit
// the paper and centred on it, at the printed size on the report's own paper.
bool printReport(const PreparedReport& report, QPrinter& printer, QString* error);

} // namespace kova::reports
