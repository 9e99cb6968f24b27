#include "TF_POINTAGE.h"

#include "AttendanceGrid.h"
#include "AttendanceReportActions.h"
#include "Prompt.h"
#include "TData1.h"

namespace kova {

TF_POINTAGE::TF_POINTAGE(TData1& data1, QWidget* parent) : AttendanceScreen(data1, Dialect::Firebird, parent) {}

TF_POINTAGE_MSSQL::TF_POINTAGE_MSSQL(TData1& data1, QWidget* parent)
    : AttendanceScreen(data1, Dialect::SqlServer, parent)
{}

namespace {

// The three print commands. The monthly grid has no column filter of its own yet (its
// search box narrows the grid only), so the monthly reports print every monthly row.
void wireReports(AttendanceScreen& screen, TData1& data1)
{
    auto* actions = new reports::AttendanceReportActions(data1, &screen);
    screen.printPresence = [actions] { actions->printPresence({}); };
    screen.printPay = [actions] { actions->printPay({}); };
    AttendanceScreen* s = &screen;
    screen.printPunchStatus = [actions, s, &data1] {
        const int row = s->monthlyGrid()->currentSourceRow();
        if (row < 0) {
            data1.prompt().message(QStringLiteral("Choisissez d'abord une ligne du mois."),
                                   Prompt::Kind::Information);
            return;
        }
        const MonthlyResultRow& r = s->monthlyRows().row(row);
        actions->printPunchStatus(r.result.matricule, r.result.mois, r.etablissement, r.departement);
    };
}

} // namespace

QWidget* createAttendanceScreen(TData1& data1, QWidget* parent)
{
    AttendanceScreen* screen = nullptr;
    if (data1.dialect() == Dialect::SqlServer)
        screen = new TF_POINTAGE_MSSQL(data1, parent);
    else
        screen = new TF_POINTAGE(data1, parent);
    wireReports(*screen, data1);
    return screen;
}

} // namespace kova
