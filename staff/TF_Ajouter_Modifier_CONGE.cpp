#include "staff/TF_Ajouter_Modifier_CONGE.h"

#include "ui/DateField.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_CONGE::TF_Ajouter_Modifier_CONGE(QWidget* parent) : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_CONGE"_s);
    for (const QString& field : {u"DEBUT"_s, u"FIN"_s}) {
        auto* date = new DateField(this);
        date->setOptional(true);
        bind(field, field, date);
    }
    auto* remark = new QLineEdit(this);
    remark->setMaxLength(150);
    remark->setMinimumWidth(300);
    bind(u"OBSERVATION"_s, u"OBSERVATION"_s, remark);
}

void TF_Ajouter_Modifier_CONGE::loadRow(const QSqlRecord&)
{
    setWindowTitle(u"Ajouter / Modifier Congé"_s);
}

} // namespace kova
