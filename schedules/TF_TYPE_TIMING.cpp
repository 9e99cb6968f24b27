#include "schedules/TF_TYPE_TIMING.h"

#include "data/TData1.h"
#include "schedules/RamadanPeriodDialog.h"
#include "schedules/SchedulesSql.h"
#include "schedules/TF_Ajouter_Modifier_TYPE_TIMING.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_TYPE_TIMING::TF_TYPE_TIMING(TData1& data1, QWidget* parent) : QWidget(parent), m_data(data1)
{
    setObjectName(u"F_TYPE_TIMING"_s);
    setWindowTitle(u"TYPE TIMING"_s);

    m_types = new ListScreen(data1, schedules::typeTimingListDefinition(), this);
    m_types->setTitle(u"TYPE TIMING"_s);
    m_types->setEditor([](QWidget* p) { return new TF_Ajouter_Modifier_TYPE_TIMING(p); });
    m_types->grid()->horizontalHeader()->setStretchLastSection(true);

    ListDefinition lines = schedules::typeTimingLigListDefinition();
    lines.initNewRow = [this](QSqlRecord& row) { row.setValue(u"TYPE_TIMING1"_s, m_currentType); };
    m_lines = new ListScreen(data1, lines, this);
    m_lines->setTitle(u"TIMING"_s);
    m_lines->addButton()->setObjectName(u"B_Ajoutter_TTYPE_TAYMING_LIG"_s);
    m_lines->setEditor([this](QWidget* p) {
        // The schedules are read each time the editor is shown.
        return new TF_Ajouter_Modifier_TYPE_TIMING_LIG(schedules::timingNames(m_data.C1(), m_data.dialect()),
                                                       p);
    });
    m_lines->grid()->horizontalHeader()->setStretchLastSection(true);
    auto* ramadan = new QToolButton(m_lines);
    ramadan->setObjectName(u"B_Periode_Ramadan"_s);
    ramadan->setText(u"Période Ramadan"_s);
    ramadan->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_lines->panelLayout()->addWidget(ramadan);
    connect(ramadan, &QToolButton::clicked, this, [this] {
        if (m_currentType.isEmpty())
            return;
        RamadanPeriodDialog dialog(m_data, m_currentType, this);
        if (dialog.exec() == QDialog::Accepted)
            m_lines->reload();
    });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"Panels_TYPE_TIMING"_s);
    splitter->addWidget(m_types);
    splitter->addWidget(m_lines);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_types, &ListScreen::currentChanged, this, &TF_TYPE_TIMING::TYPE_TIMINGAfterScroll);
    enterMovesFocus(this);
}

void TF_TYPE_TIMING::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_types->reload(); // the lines follow through currentChanged
    m_types->grid()->setFocus();
}

void TF_TYPE_TIMING::TYPE_TIMINGAfterScroll()
{
    if (!m_opened)
        return;
    const QSqlRecord current = m_types->currentRecord();
    const QString type = current.isEmpty() ? QString() : current.value(u"TYPE_TIMING1"_s).toString();
    m_currentType = type;
    m_lines->setParameters({{u"TYPE_TIMING1"_s, type}});
    m_lines->reload();
}

} // namespace kova
