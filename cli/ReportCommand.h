#pragma once

#include <QStringList>

namespace kova {

// kova-batch report (presence|pay|punches) (--folder DIR | --database HOST:PATH)
// [--month YYYY-MM] [--matricule M] [--etablissement E] [--departement D]
// (--pdf FILE | --xlsx FILE) [--settings FILE]: one of the three reports on the stored
// monthly and daily rows, the options being its filter. Prints the rows and pages
// written; exits 1 with the reason when there is nothing to print or the file cannot
// be written.
int runReport(const QStringList& arguments);

// The program needs a GUI application (fonts, painting) for this subcommand.
bool needsGuiApplication(const QStringList& arguments);

} // namespace kova
