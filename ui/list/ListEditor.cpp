#include "ui/list/ListEditor.h"

#include "ui/list/GridLook.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QSqlField>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kova {

ListEditor::ListEditor(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setMinimumWidth(420);
    setStyleSheet(
        u"QLabel { font-size: 14px; color: #1B2F5E; } QLineEdit, QComboBox, QSpinBox, QDateEdit,"
        " QTimeEdit, QDateTimeEdit, QDoubleSpinBox { font-size: 14px; padding: 3px; min-height: 22px; }"
        " QPushButton { font-size: 14px; min-width: 96px; min-height: 28px; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(14);
    m_form = new QFormLayout;
    m_form->setHorizontalSpacing(14);
    m_form->setVerticalSpacing(10);
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(m_form);
    layout->addStretch(1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"OK"_s);
    m_cancel = new QPushButton(u"Annuler"_s, this);
    m_cancel->setObjectName(u"Annuler"_s);
    // Enter in a field moves on; only a focused button answers it.
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesFocus(this);
}

void ListEditor::bind(const QString& field, const QString& label, QWidget* control)
{
    control->setObjectName(field);
    m_bindings.append({field, control});
    addField(label, control);
}

void ListEditor::addField(const QString& label, QWidget* control)
{
    if (!control->objectName().isEmpty())
        m_labels.insert(control->objectName().toUpper(), label);
    m_form->addRow(label, control);
    // Keep the buttons last in the focus chain.
    setTabOrder(control, m_ok);
    setTabOrder(m_ok, m_cancel);
}

QString ListEditor::label(const QString& field) const
{
    return m_labels.value(field.toUpper(), field);
}

void ListEditor::focusField(const QString& name)
{
    QWidget* control = field(name);
    if (!control && !name.isEmpty())
        control = findChild<QWidget*>(name);
    if (!control || !control->isEnabled())
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
}

void ListEditor::accept()
{
    if (m_save && !m_save(row()))
        return;
    QDialog::accept();
}

QWidget* ListEditor::field(const QString& name) const
{
    for (const Binding& b : m_bindings)
        if (b.field.compare(name, Qt::CaseInsensitive) == 0)
            return b.control;
    return nullptr;
}

void ListEditor::setRow(const QSqlRecord& row, bool isNew, const QStringList& lockedFields)
{
    m_stored = row;
    m_isNew = isNew;
    m_locked = lockedFields;
    for (const Binding& b : m_bindings) {
        const QMetaProperty property = b.control->metaObject()->userProperty();
        const QVariant value = row.value(b.field);
        if (property.isValid()) {
            if (property.metaType().id() == QMetaType::QString)
                property.write(b.control, value.isNull() ? QString() : value.toString());
            else if (!value.isNull())
                property.write(b.control, value);
        }
        b.control->setEnabled(!isLocked(b.field));
    }
    loadRow(row);
    for (const Binding& b : m_bindings) {
        if (b.control->isEnabled()) {
            b.control->setFocus();
            break;
        }
    }
}

QSqlRecord ListEditor::row() const
{
    QSqlRecord result = m_stored;
    for (const Binding& b : m_bindings) {
        const QMetaProperty property = b.control->metaObject()->userProperty();
        if (!property.isValid() || isLocked(b.field))
            continue;
        const int index = result.indexOf(b.field);
        if (index < 0)
            continue;
        QVariant value = property.read(b.control);
        // An empty text over a missing value stays missing.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty() && m_stored.isNull(index))
            value = QVariant(m_stored.field(index).metaType());
        result.setValue(index, value);
    }
    storeRow(result);
    return result;
}

} // namespace kova
