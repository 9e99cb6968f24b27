#include "StaffSheetActions.h"

#include "ListModel.h"
#include "ListScreen.h"
#include "SheetImportFlow.h"
#include "StaffImport.h"
#include "TF_EFFECTIF.h"
#include "TF_T_EXEL.h"

#include <QTableView>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

void importStaff(TF_EFFECTIF& screen, TData1& data1)
{
    const QString file =
        data1.prompt().openFileName(u"Import Excel"_s, u"*.xls;*.xlsx;*.csv (*.xls *.xlsx *.csv)"_s);
    if (file.isEmpty())
        return;
    ListScreen* list = screen.staff();
    const QString current =
        list->hasCurrent() ? list->currentRecord().value(u"MATRICULE"_s).toString() : QString();
    staff::StaffImport import(file);
    runSheetImport(data1, import, u"Import de l'effectif"_s,
                   replaceChoice(data1.prompt(), u"Supprimer les Pointages Précedent ?  "_s + current));
    list->reload();
}

void exportStaff(TF_EFFECTIF& screen, TData1& data1)
{
    // Created for the export, used without being shown, destroyed after it.
    TF_T_EXEL form(data1.prompt(), data1.platform(), data1.jobs());
    form.tuk_ExportGridToXLSX(u"EFFECTIF"_s, screen.staff()->grid());
}

} // namespace

void wireStaffSheets(TF_EFFECTIF& screen, TData1& data1)
{
    TF_EFFECTIF* s = &screen;
    screen.importExcel = [s, &data1] { importStaff(*s, data1); };
    screen.exportExcel = [s, &data1] { exportStaff(*s, data1); };
}

} // namespace kova
