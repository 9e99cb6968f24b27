#include "schedules/TF_Ajouter_Modifier_TYPE_TIMING.h"

#include "schedules/ScheduleCells.h"
#include "schedules/SchedulesSql.h"
#include "ui/DateField.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_TYPE_TIMING::TF_Ajouter_Modifier_TYPE_TIMING(QWidget* parent) : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_TYPE_TIMING"_s);
    setWindowTitle(u"Ajouter / Modifier Type de Timing"_s);
    auto* name = new QLineEdit(this);
    name->setMaxLength(100);
    name->setMinimumWidth(280);
    bind(u"TYPE_TIMING1"_s, u"TYPE TIMING"_s, name);
}

void TF_Ajouter_Modifier_TYPE_TIMING::loadRow(const QSqlRecord&)
{
    setWindowTitle(u"Ajouter / Modifier Type de Timing"_s);
}

TF_Ajouter_Modifier_TYPE_TIMING_LIG::TF_Ajouter_Modifier_TYPE_TIMING_LIG(const QStringList& timings,
                                                                         QWidget* parent)
    : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_TYPE_TIMING_LIG"_s);
    setWindowTitle(u"Ajouter / Modifier Type Timing Lig"_s);
    m_timing = new QComboBox(this);
    m_timing->setObjectName(u"NOM_TIMING"_s);
    m_timing->addItems(timings);
    m_timing->setCurrentIndex(-1);
    m_timing->setMinimumWidth(240);
    addField(u"TIMING"_s, m_timing);
    m_debut = new DateField(this);
    m_debut->setOptional(true);
    m_debut->setObjectName(u"DEBUT"_s);
    addField(u"DEBUT"_s, m_debut);
    m_fin = new DateField(this);
    m_fin->setOptional(true);
    m_fin->setObjectName(u"FIN"_s);
    addField(u"FIN"_s, m_fin);
}

void TF_Ajouter_Modifier_TYPE_TIMING_LIG::loadRow(const QSqlRecord& row)
{
    setWindowTitle(u"Ajouter / Modifier Type Timing Lig"_s);
    m_timing->setCurrentIndex(m_timing->findText(row.value(u"NOM_TIMING"_s).toString()));
    m_debut->setValue(row.value(u"DEBUT"_s));
    m_fin->setValue(row.value(u"FIN"_s));
    m_timing->setFocus();
}

void TF_Ajouter_Modifier_TYPE_TIMING_LIG::storeRow(QSqlRecord& row) const
{
    row.setValue(u"NOM_TIMING"_s, m_timing->currentIndex() < 0 ? QVariant(QMetaType(QMetaType::QString))
                                                               : m_timing->currentText());
    row.setValue(u"DEBUT"_s, m_debut->value());
    row.setValue(u"FIN"_s, m_fin->value());
}

} // namespace kova
