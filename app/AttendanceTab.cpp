#include "app/AttendanceTab.h"

#include "attendance/screens/AttendanceGrid.h"
#include "attendance/screens/AttendanceSheets.h"
#include "attendance/screens/HomeBoardPage.h"
#include "data/TData1.h"
#include "platform/Prompt.h"
#include "reports/preview/AttendanceReportActions.h"
#include "ui/list/GridFilterModel.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The monthly grid's column filter as the reports read it: the columns the reports can
// filter on, by their names.
reports::ResultFilter resultFilterOf(const AttendanceScreen& screen)
{
    const GridFilterModel& grid = *screen.monthlyGrid()->proxy();
    const auto& columns = screen.monthlyRows().columns();
    reports::ResultFilter filter;
    for (int column : grid.filteredColumns())
        filter.add(columns.at(column).field, grid.columnFilter(column));
    return filter;
}

// The three print commands. The monthly reports print the rows the grid's column filter
// keeps, with its text, which is also how the grid shows it; the search box narrows the
// grid only.
void wireReports(AttendanceScreen& screen, TData1& data1)
{
    auto* actions = new reports::AttendanceReportActions(data1, &screen);
    AttendanceScreen* s = &screen;
    QList<int> filterable;
    for (const QString& field : reports::ResultFilter::columns())
        filterable << screen.monthlyRows().columnOf(field);
    screen.monthlyGrid()->setFilterableColumns(filterable);
    screen.monthlyGrid()->proxy()->setTextFormat([s] { return resultFilterOf(*s).text(); });
    screen.printPresence = [actions, s] { actions->printPresence(resultFilterOf(*s)); };
    screen.printPay = [actions, s] { actions->printPay(resultFilterOf(*s)); };
    screen.printPunchStatus = [actions, s, &data1] {
        const int row = s->monthlyGrid()->currentSourceRow();
        if (row < 0) {
            data1.prompt().message(u"Choisissez d'abord une ligne du mois."_s, Prompt::Kind::Information);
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
    wireAttendanceSheets(*screen, data1);
    return screen;
}

QWidget* createHomeBoard(TData1& data1, QWidget* parent, std::function<QWidget*()> openAttendance)
{
    auto* board = new HomeBoardPage(data1, parent);
    board->openDay = [open = std::move(openAttendance)](const QString& matricule, const QDate& jour,
                                                        const QString& schedule) {
        if (auto* screen = qobject_cast<AttendanceScreen*>(open()))
            screen->showDay(matricule, jour, schedule);
    };
    return board;
}

} // namespace kova
