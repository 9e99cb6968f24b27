#include "schedules/TF_JOURS_FERIES.h"

#include "schedules/HolidayProposalDialog.h"
#include "schedules/ScheduleCells.h"
#include "schedules/SchedulesSql.h"
#include "ui/DateField.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_JOURS_FERIES::TF_Ajouter_Modifier_JOURS_FERIES(QWidget* parent) : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_JOURS_FERIES"_s);
    setWindowTitle(u" Ajouter / Modifier Jours Fériés"_s);
    m_date = new DateField(this);
    m_date->setOptional(true);
    m_date->setObjectName(u"DATES"_s);
    addField(u"DATE"_s, m_date);
    auto* name = new QLineEdit(this);
    name->setMaxLength(150);
    name->setMinimumWidth(300);
    bind(u"FETES"_s, u"FETES"_s, name);
    setTabOrder(m_date, name);
}

void TF_Ajouter_Modifier_JOURS_FERIES::loadRow(const QSqlRecord& row)
{
    setWindowTitle(u" Ajouter / Modifier Jours Fériés"_s);
    m_date->setValue(row.value(u"DATES"_s));
    m_date->setFocus();
}

void TF_Ajouter_Modifier_JOURS_FERIES::storeRow(QSqlRecord& row) const
{
    row.setValue(u"DATES"_s, m_date->value());
}

TF_JOURS_FERIES::TF_JOURS_FERIES(TData1& data1, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_JOURS_FERIES"_s);
    setWindowTitle(u"JOURS FERIES"_s);
    resize(620, 560);
    m_holidays = new ListScreen(data1, schedules::holidaysListDefinition(), this);
    m_holidays->setTitle(u"JOURS FERIES"_s);
    m_holidays->setEditor([](QWidget* p) { return new TF_Ajouter_Modifier_JOURS_FERIES(p); });
    m_holidays->grid()->horizontalHeader()->setStretchLastSection(true);

    auto* close = new QPushButton(u"Fermer"_s, this);
    close->setObjectName(u"Fermer"_s);
    close->setAutoDefault(false);
    close->setMinimumSize(110, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* propose = new QPushButton(u"Proposer les fêtes de l'année"_s, this);
    propose->setObjectName(u"B_Proposer_Fetes"_s);
    propose->setAutoDefault(false);
    propose->setMinimumHeight(30);
    connect(propose, &QPushButton::clicked, this, [this, &data1] {
        HolidayProposalDialog dialog(data1, this);
        if (dialog.exec() == QDialog::Accepted)
            m_holidays->reload();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(m_holidays, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addWidget(propose);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    enterMovesFocus(this);
}

void TF_JOURS_FERIES::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_holidays->reload();
    m_holidays->grid()->setFocus();
}

} // namespace kova
