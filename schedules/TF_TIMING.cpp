#include "schedules/TF_TIMING.h"

#include "data/TData1.h"
#include "schedules/ScheduleCells.h"
#include "schedules/SchedulesSql.h"
#include "schedules/TF_Ajouter_Modifier_TIMING.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

namespace {
enum Column
{
    ColDebut = 2,
    ColFin = 5,
    ColFeries = 9
};
} // namespace

TF_TIMING::TF_TIMING(TData1& data1, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"F_TIMING"_s);
    setWindowTitle(u"TIMING"_s);
    const Dialect dialect = data1.dialect();
    m_timings = new ListScreen(data1, schedules::timingListDefinition(dialect), this);
    m_timings->setTitle(u"TIMING"_s);
    m_timings->setEditor([dialect](QWidget* p) { return new TF_Ajouter_Modifier_TIMING(dialect, p); });
    QTableView* grid = m_timings->grid();
    auto* highlight = new schedules::HighlightDelegate(grid);
    grid->setItemDelegateForColumn(ColDebut, highlight);
    grid->setItemDelegateForColumn(ColFin, highlight);
    grid->setItemDelegateForColumn(ColFeries, new schedules::CheckCellDelegate(grid));
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_timings);
    enterMovesFocus(this);
}

void TF_TIMING::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_timings->reload();
    m_timings->grid()->setFocus();
}

} // namespace kova
