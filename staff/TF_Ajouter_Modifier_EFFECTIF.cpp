#include "staff/TF_Ajouter_Modifier_EFFECTIF.h"

#include "data/TData1.h"
#include "staff/StaffSql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// Typed letters become capitals; text set by the program is left as it is.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLineEdit* upperCaseEdit(QWidget* parent, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

QComboBox* freeTextList(QWidget* parent, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    list->lineEdit()->setMaxLength(150);
    list->setCurrentIndex(-1);
    return list;
}

// A fixed list shows the stored value even when it is not among the items, so that
// saving never changes it unasked.
void showInFixedList(QComboBox* list, const QString& value)
{
    int index = list->findText(value);
    if (index < 0 && !value.isEmpty()) {
        list->insertItem(0, value);
        index = 0;
    }
    list->setCurrentIndex(index);
}

} // namespace

TF_Ajouter_Modifier_EFFECTIF::TF_Ajouter_Modifier_EFFECTIF(TData1& data1, QWidget* parent)
    : ListEditor(parent), m_data(data1)
{
    setObjectName(u"F_Ajouter_Modifier_EFFECTIF"_s);
    setMinimumWidth(480);
    const QSqlDatabase db = m_data.C1();
    const Dialect dialect = m_data.dialect();

    m_matricule = new QLineEdit(this);
    m_matricule->setMaxLength(20);
    m_matricule->setAlignment(Qt::AlignCenter);
    bind(u"MATRICULE"_s, u"MATRICULE"_s, m_matricule);
    bind(u"NOM"_s, u"NOM"_s, upperCaseEdit(this, 150));
    bind(u"PRENOM"_s, u"PRENOM"_s, upperCaseEdit(this, 150));

    m_establishment = freeTextList(this, staff::establishments(db, dialect));
    m_department = freeTextList(this, {});
    bind(u"ETABLISSEMENT"_s, u"ETABLISSEMENT"_s, m_establishment);
    bind(u"DEPARTEMENT"_s, u"DEPARTEMENT"_s, m_department);
    connect(m_establishment, &QComboBox::currentTextChanged, this,
            &TF_Ajouter_Modifier_EFFECTIF::ETABLISSEMENTChange);

    m_device = new QComboBox(this);
    m_device->addItems(staff::deviceNumberList(db, dialect));
    m_device->setObjectName(u"N_POINTEUS"_s);
    addField(u"N° ZEZEZAVAZ"_s, m_device);
    m_type = new QComboBox(this);
    m_type->addItems(staff::scheduleTypes(db, dialect));
    m_type->setObjectName(u"TYPE_TIMING1"_s);
    addField(u"TYPE TIMING"_s, m_type);

    bind(u"FONCTION1"_s, u"FONCTION"_s, upperCaseEdit(this, 150));
    m_blocked = new QCheckBox(this);
    m_blocked->setObjectName(u"BLOQUE"_s);
    addField(u"BLOQUE   "_s, m_blocked);
}

void TF_Ajouter_Modifier_EFFECTIF::ETABLISSEMENTChange(const QString& establishment)
{
    const QString typed = m_department->currentText();
    m_department->clear();
    m_department->addItems(staff::departments(m_data.C1(), m_data.dialect(), establishment));
    m_department->setCurrentIndex(-1);
    m_department->setEditText(typed);
}

void TF_Ajouter_Modifier_EFFECTIF::loadRow(const QSqlRecord& row)
{
    setWindowTitle(u"Ajouter / Modifier Effectif"_s);
    ETABLISSEMENTChange(m_establishment->currentText());
    m_department->setEditText(row.value(u"DEPARTEMENT"_s).toString());
    showInFixedList(m_device, row.value(u"N_POINTEUS"_s).toString());
    showInFixedList(m_type, row.value(u"TYPE_TIMING1"_s).toString());
    m_blocked->setChecked(row.value(u"BLOQUE"_s).toInt() == 1);
}

void TF_Ajouter_Modifier_EFFECTIF::storeRow(QSqlRecord& row) const
{
    const auto text = [&](const QString& field, const QString& value) {
        // An empty choice over a missing value stays missing.
        if (value.isEmpty() && row.isNull(field))
            return;
        row.setValue(field, value);
    };
    text(u"N_POINTEUS"_s, m_device->currentText());
    text(u"TYPE_TIMING1"_s, m_type->currentText());
    row.setValue(u"BLOQUE"_s, m_blocked->isChecked() ? 1 : 0);
}

} // namespace kova
