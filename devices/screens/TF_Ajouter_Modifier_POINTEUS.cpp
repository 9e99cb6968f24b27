#include "devices/screens/TF_Ajouter_Modifier_POINTEUS.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

QLineEdit* textField(QWidget* parent, int maxLength, int width = 300)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(width);
    return edit;
}

} // namespace

TF_Ajouter_Modifier_POINTEUS::TF_Ajouter_Modifier_POINTEUS(QWidget* parent) : ListEditor(parent)
{
    setObjectName(u"F_Ajouter_Modifier_POINTEUS"_s);
    bind(u"N_POINTEUS"_s, u"N° POINTEUS"_s, textField(this, 20));
    bind(u"IP"_s, u"IP"_s, textField(this, 15));
    // An integer column takes digits only, as the table would.
    QLineEdit* port = textField(this, 9);
    port->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,9}"_s), port));
    bind(u"PORT"_s, u"PORT"_s, port);
    bind(u"PROTOCOLE"_s, u"PROTOCOLE"_s, textField(this, 255));
    bind(u"MODELE"_s, u"MODELE"_s, textField(this, 255));
    bind(u"NUMERO_SERIE"_s, u"N° SÉRIE"_s, textField(this, 50));
}

void TF_Ajouter_Modifier_POINTEUS::storeRow(QSqlRecord& row) const
{
    // The port travels as a number; an empty field stores no port.
    const QVariant value = row.value(u"PORT"_s);
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    bool ok = false;
    const int port = text.toInt(&ok);
    row.setValue(u"PORT"_s, ok ? QVariant(port) : QVariant(QMetaType(QMetaType::Int)));
}

} // namespace kova
