#pragma once

#include <QStringList>

namespace kova {

// kova-batch import-staff FILE [--replace] (--folder DIR | --database HOST:PATH)
//   [--wait SECONDS] [--settings FILE]
// kova-batch import-punches FILE [--replace] (same options)
// A spreadsheet (XLSX, XLS or CSV) read whole and checked, then stored in one
// transaction; --replace answers Yes to "Supprimer les Pointages Précedent ?". The
// punches are then filled and computed. Prints the rows read, stored and left out (each
// with its reason). Exits 1 with the file, row and column when the file is refused (the
// database is then unchanged), 4 when another workstation holds the work, 2 on a wrong
// command line.
int runImportStaff(const QStringList& arguments);
int runImportPunches(const QStringList& arguments);

// kova-batch export (staff|daily|monthly) FILE.xlsx (--folder DIR | --database HOST:PATH)
//   [--settings FILE]
// The staff register, the daily rows or the monthly results as the screens' grids show
// them, to an XLSX workbook (replaced whole or not at all).
int runExport(const QStringList& arguments);

} // namespace kova
