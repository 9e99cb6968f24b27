#include "staff/StaffSheetActions.h"

#include "data/JobProgress.h"
#include "staff/StaffImport.h"
#include "staff/TF_EFFECTIF.h"
#include "ui/SheetImportFlow.h"
#include "ui/TF_T_EXEL.h"
#include "ui/list/ListModel.h"
#include "ui/list/ListScreen.h"

#include <QTableView>

#include <optional>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

const QString ImportTitle = u"Import de l'effectif"_s;

// Whether the file's rows replace the register or are added to it. Replacing empties the
// staff, punches, daily rows and monthly results: it needs its own right, says what it
// deletes, counted now, and is confirmed a second time like every delete.
std::optional<bool> askReplace(TData1& data1)
{
    Prompt& prompt = data1.prompt();
    if (!data1.EFFECTIF_REMPLACER()) {
        if (prompt.confirm(u"Remplacer l'effectif demande le droit EFFECTIF_REMPLACER.\n\n"
                           "Ajouter les lignes du fichier à l'effectif ?"_s))
            return false;
        return std::nullopt;
    }
    std::optional<staff::ReplacedRows> rows;
    DbError error;
    QString jobError;
    const bool ran = data1.runJob(
        ImportTitle,
        [&](const DbRef& db, JobProgress& progress) {
            progress.setStep(u"Comptage des lignes à remplacer"_s);
            rows = staff::StaffImport::countReplaced(db, &error);
        },
        &jobError);
    if (!ran || !rows) {
        prompt.error(u"Les lignes que le remplacement supprimerait n'ont pas pu être comptées."_s,
                     ran ? error.text : jobError);
        return std::nullopt;
    }
    const QString deleted = rows->text();
    switch (prompt.choose(
        u"Remplacer l'effectif ?\n\n%1.\n\n"
        "Oui : remplacer ; Non : ajouter les lignes du fichier ; Annuler : ne rien importer."_s.arg(
            deleted))) {
    case Prompt::Choice::Yes:
        if (prompt.confirm(u"Confirmez la Suppression ?  "_s + deleted))
            return true;
        break;
    case Prompt::Choice::No:
        return false;
    case Prompt::Choice::Cancel:
        break;
    }
    return std::nullopt;
}

void importStaff(TF_EFFECTIF& screen, TData1& data1)
{
    const QString file =
        data1.prompt().openFileName(u"Import Excel"_s, u"*.xls;*.xlsx;*.csv (*.xls *.xlsx *.csv)"_s);
    if (file.isEmpty())
        return;
    staff::StaffImport import(file);
    runSheetImport(data1, import, ImportTitle, [&data1] { return askReplace(data1); });
    screen.staff()->reload();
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
