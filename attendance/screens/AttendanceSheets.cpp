#include "attendance/screens/AttendanceSheets.h"

#include "attendance/PunchImport.h"
#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceScreen.h"
#include "ui/SheetImportFlow.h"
#include "ui/TF_T_EXEL.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

void importPunches(TData1& data1)
{
    const QString file =
        data1.prompt().openFileName(u"Import Excel"_s, u"*.xls;*.xlsx;*.csv (*.xls *.xlsx *.csv)"_s);
    if (file.isEmpty())
        return;
    PunchImport import(file);
    runSheetImport(data1, import, u"Import des pointages"_s,
                   replaceChoice(data1.prompt(), u"Supprimer les Pointages Précedent ?  "_s));
}

// The grids keep their typed values (dates, amounts, durations) under Qt::UserRole.
void exportGrid(TData1& data1, const QString& baseName, AttendanceGrid* grid)
{
    TF_T_EXEL form(data1.prompt(), data1.platform(), data1.jobs());
    form.tuk_ExportGridToXLSX(baseName, grid->view(), Qt::UserRole);
}

} // namespace

void wireAttendanceSheets(AttendanceScreen& screen, TData1& data1)
{
    AttendanceScreen* s = &screen;
    screen.importExcel = [&data1] { importPunches(data1); };
    screen.exportMonthly = [s, &data1] { exportGrid(data1, u"RESULT"_s, s->monthlyGrid()); };
    screen.exportDaily = [s, &data1] { exportGrid(data1, u"RESULTAT"_s, s->dailyGrid()); };
}

} // namespace kova
