#include "staff/TF_GRID_Chargement_Excel.h"

#include "data/TData1.h"
#include "platform/Prompt.h"
#include "ui/list/GridLook.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

using sheets::ColumnMapping;

TF_GRID_Chargement_Excel::TF_GRID_Chargement_Excel(TData1& data1, QWidget* parent)
    : QDialog(parent), m_data(data1)
{
    setObjectName(u"F_GRID_Chargement_Excel"_s);
    setWindowTitle(u"Configuration Excel"_s);
    setModal(true);
    setStyleSheet(
        u"QGroupBox { font-size: 14px; font-weight: bold; color: #1B2F5E; border: 1px solid #9FB3E0;"
        " border-radius: 4px; margin-top: 12px; padding: 14px 12px 8px 12px; background: #F4F7FF; }"
        " QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }"
        " QLabel { font-size: 13px; color: #1B2F5E; }"
        " QLineEdit { font-size: 13px; padding: 3px 6px; border: 1px solid #9FB3E0; border-radius: 3px;"
        " background: white; min-width: 70px; max-width: 90px; }"
        " QPushButton { font-size: 14px; min-width: 96px; min-height: 28px; }"_s);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    panels->addWidget(panel(u"EXCEL EFFECTIF"_s, ColumnMapping::Table::Staff,
                            {u"MATRICULE"_s, u"ETABLISSEMENT"_s, u"DEPARTEMENT"_s, u"N° POINTEUS"_s, u"NOM"_s,
                             u"PRENOM"_s, u"FONCTION"_s}),
                      0, Qt::AlignTop);
    panels->addWidget(panel(u"EXCEL POINTAGE"_s, ColumnMapping::Table::Punches,
                            {u"MATRICULE"_s, u"DATE/TEMPS"_s, u"DATE"_s, u"TIME"_s}),
                      0, Qt::AlignTop);

    auto* hint = new QLabel(u"Numéro de la colonne dans la feuille (A = 1) ; 255 : colonne absente."_s, this);
    hint->setStyleSheet(u"color: #5A6B8C; font-size: 12px;"_s);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OK"_s);
    auto* cancel = new QPushButton(u"Annuler"_s, this);
    cancel->setObjectName(u"Annuler"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 14);
    layout->setSpacing(10);
    layout->addLayout(panels);
    layout->addWidget(hint);
    layout->addWidget(line);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TF_GRID_Chargement_Excel::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesFocus(this);

    // Each table through its own query.
    DbError error;
    const DbRef db = m_data.db();
    if (const auto staff = sheets::readColumnMapping(db, ColumnMapping::Table::Staff, &error))
        m_staff = *staff;
    else
        m_loadError = error.text;
    if (const auto punches = sheets::readColumnMapping(db, ColumnMapping::Table::Punches, &error))
        m_punches = *punches;
    else
        m_loadError = error.text;
    m_staff.table = ColumnMapping::Table::Staff;
    m_punches.table = ColumnMapping::Table::Punches;
    m_staff.values.resize(ColumnMapping::fields(m_staff.table).size());
    m_punches.values.resize(ColumnMapping::fields(m_punches.table).size());
    showValues(m_staff);
    showValues(m_punches);
    if (!m_staffFields.isEmpty())
        m_staffFields.first()->setFocus();
}

QWidget* TF_GRID_Chargement_Excel::panel(const QString& title, ColumnMapping::Table table,
                                         const QStringList& labels)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(ColumnMapping::tableName(table));
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    const QStringList& columns = ColumnMapping::fields(table);
    QList<QLineEdit*>& fields = table == ColumnMapping::Table::Staff ? m_staffFields : m_punchFields;
    // Digits only: any other key is refused as it is typed.
    static const QRegularExpression digits(u"[0-9]{0,5}"_s);
    for (int i = 0; i < columns.size(); ++i) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(ColumnMapping::tableName(table) + u'_' + columns.at(i));
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        edit->setAlignment(Qt::AlignCenter);
        form->addRow(labels.value(i), edit);
        fields << edit;
    }
    return box;
}

void TF_GRID_Chargement_Excel::showValues(const ColumnMapping& mapping)
{
    const QList<QLineEdit*>& fields =
        mapping.table == ColumnMapping::Table::Staff ? m_staffFields : m_punchFields;
    for (int i = 0; i < fields.size(); ++i) {
        const std::optional<int> value = mapping.values.value(i);
        fields.at(i)->setText(value ? QString::number(*value) : QString());
    }
}

QLineEdit* TF_GRID_Chargement_Excel::field(ColumnMapping::Table table, const QString& column) const
{
    const QList<QLineEdit*>& fields = table == ColumnMapping::Table::Staff ? m_staffFields : m_punchFields;
    return fields.value(ColumnMapping::fields(table).indexOf(column));
}

bool TF_GRID_Chargement_Excel::save(ColumnMapping& mapping, const QString& panelTitle)
{
    const QList<QLineEdit*>& fields =
        mapping.table == ColumnMapping::Table::Staff ? m_staffFields : m_punchFields;
    ColumnMapping edited = mapping;
    for (int i = 0; i < fields.size(); ++i) {
        const QString text = fields.at(i)->text().trimmed();
        edited.values[i] = text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt());
    }
    DbError error;
    if (!sheets::saveColumnMapping(m_data.db(), edited, &error)) {
        m_data.prompt().error(
            u"La configuration « %1 » n'a pas été enregistrée.\n%2"_s.arg(panelTitle, error.text),
            error.detail());
        return false;
    }
    mapping = edited;
    showValues(mapping);
    return true;
}

void TF_GRID_Chargement_Excel::accept()
{
    // Each table on its own: a refusal of the second keeps the first saved.
    if (!save(m_staff, u"EXCEL EFFECTIF"_s) || !save(m_punches, u"EXCEL POINTAGE"_s))
        return;
    QDialog::accept();
}

void showColumnMappingDialog(TData1& data1, QWidget* parent)
{
    TF_GRID_Chargement_Excel dialog(data1, parent);
    if (!dialog.loadError().isEmpty()) {
        data1.prompt().error(u"La configuration Excel n'a pas pu être lue.\n%1"_s.arg(dialog.loadError()));
        return;
    }
    dialog.exec();
}

} // namespace kova
