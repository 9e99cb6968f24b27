#include "staff/TF_Regroupement.h"

#include "data/TData1.h"
#include "staff/StaffSql.h"
#include "ui/list/GridLook.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

TF_Regroupement::TF_Regroupement(TData1& data1, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"F_Regroupement"_s);
    setWindowTitle(u"Regroupement"_s);
    setModal(true);
    setMinimumWidth(380);
    setStyleSheet(
        u"QLabel { font-size: 14px; color: #1B2F5E; } QComboBox { font-size: 14px; padding: 3px;"
        " min-height: 22px; } QPushButton { font-size: 14px; min-width: 96px; min-height: 28px; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(u"TYPE TIMING "_s, this));
    m_type = new QComboBox(this);
    m_type->setObjectName(u"TYPE_TIMING1"_s);
    m_type->addItems(staff::scheduleTypes(data1.C1(), data1.dialect()));
    m_type->setCurrentIndex(m_type->count() > 0 ? 0 : -1);
    row->addWidget(m_type, 1);
    layout->addLayout(row);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OK"_s);
    auto* cancel = new QPushButton(u"Annuler"_s, this);
    cancel->setObjectName(u"Annuler"_s);
    ok->setAutoDefault(true);
    cancel->setAutoDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesFocus(this);
    m_type->setFocus();
}

QString TF_Regroupement::chosenType() const
{
    return m_type->currentText();
}

} // namespace kova
