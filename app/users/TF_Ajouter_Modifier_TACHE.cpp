#include "app/users/TF_Ajouter_Modifier_TACHE.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace kova {

TF_Ajouter_Modifier_TACHE::TF_Ajouter_Modifier_TACHE(QWidget* parent) : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_TACHE"_s);
    auto* name = new QLineEdit(this);
    name->setMaxLength(200);
    name->setMinimumWidth(300);
    bind(u"TACHE"_s, u"Tache : "_s, name);
}

} // namespace kova
