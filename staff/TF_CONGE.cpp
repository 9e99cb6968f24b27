#include "staff/TF_CONGE.h"

#include "staff/StaffSql.h"
#include "staff/TF_Ajouter_Modifier_CONGE.h"
#include "ui/list/GridLook.h"
#include "ui/list/ListScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_CONGE::TF_CONGE(TData1& data1, const QString& matricule, QWidget* parent)
    : QDialog(parent), m_matricule(matricule)
{
    setObjectName(u"F_CONGE"_s);
    setWindowTitle(u"CONGÉ"_s);
    setModal(true);
    resize(720, 460);

    ListDefinition definition = staff::leaveListDefinition();
    definition.initNewRow = [this](QSqlRecord& row) { row.setValue(u"MATRICULE"_s, m_matricule); };
    m_leave = new ListScreen(data1, definition, this);
    m_leave->setTitle(u"CONGÉ  "_s + matricule);
    m_leave->grid()->setObjectName(u"G_EFFECTIF_VACANCES"_s);
    m_leave->setParameters({{u"MATRICULE"_s, matricule}});
    m_leave->setEditor([](QWidget* p) { return new TF_Ajouter_Modifier_CONGE(p); });

    auto* close = new QPushButton(u"Fermer"_s, this);
    close->setObjectName(u"Fermer"_s);
    close->setMinimumSize(110, 30);
    close->setStyleSheet(u"QPushButton { font-size: 14px; }"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 8, 10, 10);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_leave, 1);
    layout->addLayout(buttons);
    enterMovesFocus(this);
}

void TF_CONGE::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_leave->reload();
    m_leave->grid()->setFocus();
}

} // namespace kova
